/*
 * Opens the folder browser, or calls the prompter a test has installed. ScopedFolderPrompter swaps
 * its prompter into a function-local static and puts the previous one back when destroyed, so
 * nested scopes unwind in reverse order.
 */
#include "bmp/FolderPrompt.h"

#include <QFileDialog>

#include <utility>

namespace bmp {
namespace {

FolderPrompter& Prompter()
{
    static FolderPrompter prompter;
    return prompter;
}

} // namespace

QString PromptFolder(QWidget* parent, const QString& title, const QString& start)
{
    if (Prompter())
        return Prompter()(title, start);
    return QFileDialog::getExistingDirectory(
        parent, title, start, QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
}

ScopedFolderPrompter::ScopedFolderPrompter(FolderPrompter prompter)
    : m_previous(std::exchange(Prompter(), std::move(prompter)))
{
}

ScopedFolderPrompter::~ScopedFolderPrompter()
{
    Prompter() = std::move(m_previous);
}

} // namespace bmp
