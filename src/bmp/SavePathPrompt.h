#pragma once

#include <QString>

#include <functional>

namespace bmp {

// What the save dialog shows: its title, its filter in Qt's form
// ("text (*.ext);;...") and the suffix a name typed without one gets.
struct SavePathRequest {
    QString title;
    QString filter;
    QString defaultSuffix;
};

// The toolkit's save dialog, modal over the main window. An existing file is
// replaced only after the user agreed. Empty when the user cancelled.
QString PromptSavePath(const SavePathRequest& request);

// The framework's bar-separated filter list ("Bitmap (*.bmp)|*.bmp||") in
// Qt's form. A description that does not name its patterns gets them added.
QString QtFilterFromBarList(const QString& barList);

// Tests answer the dialog instead of a user; the prompter runs where the
// dialog would have been shown.
using SavePathPrompter = std::function<QString(const SavePathRequest&)>;

class ScopedSavePathPrompter {
public:
    explicit ScopedSavePathPrompter(SavePathPrompter prompter);
    ~ScopedSavePathPrompter();
    ScopedSavePathPrompter(const ScopedSavePathPrompter&) = delete;
    ScopedSavePathPrompter& operator=(const ScopedSavePathPrompter&) = delete;

private:
    SavePathPrompter m_previous;
};

} // namespace bmp
