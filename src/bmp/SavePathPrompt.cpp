/*
 * Asks for a file name to save under. PromptSavePath calls the test prompter when
 * ScopedSavePathPrompter has installed one, and otherwise runs a Qt save dialog over the main
 * frame. QtFilterFromBarList turns a bar-separated filter list into the ";;"-joined form that
 * dialog takes.
 */
#include "bmp/SavePathPrompt.h"

#include "app/CTarvoApp.h"
#include "frame/CMainFrame.h"

#include <QFileDialog>
#include <QStringList>

#include <utility>

namespace bmp {
namespace {

SavePathPrompter& Prompter()
{
    static SavePathPrompter prompter;
    return prompter;
}

QString RunSaveDialog(const SavePathRequest& request)
{
    QFileDialog dialog(TarvoApp().MainFrame(), request.title);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The same dialog on every desktop, and one that keeps serving posted
    // task signals while it is open.
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setNameFilter(request.filter);
    dialog.setDefaultSuffix(request.defaultSuffix);
    // A cancelled dialog gives an empty path. value(0) is also empty when nothing is selected.
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

} // namespace

QString PromptSavePath(const SavePathRequest& request)
{
    if (Prompter())
        return Prompter()(request);
    return RunSaveDialog(request);
}

QString QtFilterFromBarList(const QString& barList)
{
    const QStringList parts = barList.split(QLatin1Char('|'));
    QStringList filters;
    // Walks description|patterns pairs, and a trailing unpaired part is dropped. "Bitmap
    // (*.bmp)|*.bmp||" splits into "Bitmap (*.bmp)", "*.bmp", "", "". The first pair is kept as
    // is, and the empty description of the next pair stops the loop, giving "Bitmap (*.bmp)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        const QString& description = parts[i];
        if (description.isEmpty())
            break; // the closing "||"
        // Qt separates patterns with blanks: "*.bmp;*.dib" becomes "*.bmp *.dib".
        const QString patterns = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description "Images" with pattern "*.bmp" becomes "Images (*.bmp)".
        if (description.contains(QLatin1Char('(') + patterns + QLatin1Char(')')))
            filters << description;
        else
            filters << description + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

ScopedSavePathPrompter::ScopedSavePathPrompter(SavePathPrompter prompter)
    : m_previous(std::exchange(Prompter(), std::move(prompter)))
{
}

ScopedSavePathPrompter::~ScopedSavePathPrompter()
{
    Prompter() = std::move(m_previous);
}

} // namespace bmp
