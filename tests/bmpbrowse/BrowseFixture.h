/*
 * Test fixture base for the bitmap browse tests: it makes a temporary folder tree, creates the
 * application object and the view that the file dialog reads and writes, and intercepts every
 * message box. Tests build folders with MakeFolder and publish them as drives through Drive and a
 * mount point guard. They then inspect a CBmpFileDlg through the static helpers that read its
 * tree, file list, count label and buttons. SetUp creates the application before the view, and
 * TearDown releases the message responder first and the application last.
 */
#pragma once

#include "app/CTarvoApp.h"
#include "bmp/CBmpFileDlg.h"
#include "platform/MessageBox.h"
#include "platform/MountPoints.h"
#include "platform/icons/ImageList.h"
#include "res/DialogTemplate.h"
#include "view/CTarvoView.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

// A temporary folder tree browsed as drives, with the application object
// and the view the dialog writes its folder into. Message boxes are answered
// by `m_answer` and recorded.
class BrowseFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_app = std::make_unique<CTarvoApp>();
        m_view = std::make_unique<CTarvoView>();
        // Every message box is appended to m_messages, then the optional m_onMessage hook runs,
        // then the box gets m_answer, which is Cancel unless a test changes it.
        m_responder.emplace([this](const platform::MessageRecord& record) {
            m_messages.push_back(record);
            if (m_onMessage)
                m_onMessage();
            return m_answer;
        });
    }

    void TearDown() override
    {
        // Released in the reverse order of SetUp.
        m_responder.reset();
        m_view.reset();
        m_app.reset();
    }

    // A folder below the temporary root, made with its parents; "X/" form.
    QString MakeFolder(const QString& relative)
    {
        // mkpath also creates missing parents; its result is ignored.
        QDir().mkpath(m_tmp.path() + "/" + relative);
        return Folder(relative);
    }
    // Always ends in a slash, e.g. "C/P" gives "<tmp>/C/P/", so file names can be appended
    // directly.
    QString Folder(const QString& relative) const { return m_tmp.path() + "/" + relative + "/"; }
    static void Touch(const QString& path) { QFile(path).open(QIODevice::WriteOnly); }

    // Expects a folder in the "X/" form: chop drops the trailing slash, so "<tmp>/C/" becomes the
    // mount path "<tmp>/C", encoded as a local file name.
    static platform::MountPoint Drive(const QString& folder, platform::MountKind kind)
    {
        QString path = folder;
        path.chop(1);
        return { QFile::encodeName(path).toStdString(), kind };
    }

    static QStringList ChildNames(const QTreeWidgetItem* item)
    {
        QStringList names;
        // A null item yields an empty list, and Child below returns nullptr for it, instead of
        // dereferencing it.
        for (int i = 0; item && i < item->childCount(); ++i)
            names << item->child(i)->text(0);
        return names;
    }
    static QTreeWidgetItem* Child(QTreeWidgetItem* item, const QString& name)
    {
        for (int i = 0; item && i < item->childCount(); ++i)
            if (item->child(i)->text(0) == name)
                return item->child(i);
        return nullptr;
    }
    static QStringList Files(const CBmpFileDlg& dlg)
    {
        QStringList names;
        for (int i = 0; i < dlg.m_listFile->count(); ++i)
            names << dlg.m_listFile->item(i)->text();
        return names;
    }
    static QString CountText(const CBmpFileDlg& dlg)
    {
        // A missing label gives a placeholder text, so a comparison fails with a readable value
        // instead of crashing.
        auto* label = qobject_cast<QLabel*>(res::DialogItem(dlg, 23032));
        return label ? label->text() : QString("<no count label>");
    }
    static QPushButton* DialogButton(const CBmpFileDlg& dlg, int id)
    {
        // Null when the id does not name a push button.
        return qobject_cast<QPushButton*>(res::DialogItem(dlg, id));
    }

    QTemporaryDir m_tmp;
    std::unique_ptr<CTarvoApp> m_app;
    std::unique_ptr<CTarvoView> m_view;
    std::vector<platform::MessageRecord> m_messages;
    platform::MessageAnswer m_answer = platform::MessageAnswer::Cancel;
    std::function<void()> m_onMessage;
    // Optional so TearDown can uninstall the responder before the view and the application are
    // destroyed.
    std::optional<platform::ScopedMessageResponder> m_responder;
};
