#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace bmp {

// The folder browser, opened at `start`; only file-system folders can be
// chosen. Empty when the user cancelled.
QString PromptFolder(QWidget* parent, const QString& title, const QString& start);

// Tests choose the folder instead of a user.
using FolderPrompter = std::function<QString(const QString& title, const QString& start)>;

class ScopedFolderPrompter {
public:
    explicit ScopedFolderPrompter(FolderPrompter prompter);
    ~ScopedFolderPrompter();
    ScopedFolderPrompter(const ScopedFolderPrompter&) = delete;
    ScopedFolderPrompter& operator=(const ScopedFolderPrompter&) = delete;

private:
    FolderPrompter m_previous;
};

} // namespace bmp
