// The drive tree's test fixture: a tree over one volume in a temporary
// folder, recording the folders it opens.
#pragma once

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardItem>
#include <initializer_list>
#include <vector>

#include "browser/tree/QzXDiskTreeDoc.h"
#include "browser/tree/QzXDriveView.h"
#include "tests/support/TestTempDir.h"

namespace drive_tree_test {

inline void EnsureTreeApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "drive_tree";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);  // lives as long as the test program
}

// A tree over one volume in a temporary folder, recording every folder it
// opens with the time since the recording began.
class TreeFixture
{
public:
    TestTempDir disk;
    QString root;
    QzXDriveView view;
    std::vector<QString> opened;
    std::vector<qint64> openedAt;
    QElapsedTimer clock;
    int builds = 0;

    explicit TreeFixture(QzVolumeKind kind = QzVolumeKind::Fixed)
        : root(QString::fromStdString(disk.path())) {
        view.resize(300, 600);
        view.SetVolumeSource([this, kind] {
            ++builds;
            return std::vector<QzVolume>{{root, QStringLiteral("Disk (%1)").arg(root), kind}};
        });
        view.GetDocument()->SetOpenHandler([this](const QString& folder, bool) {
            opened.push_back(folder);
            openedAt.push_back(clock.elapsed());
        });
        view.show();
        clock.start();
    }
    void MakeFolders(std::initializer_list<const char*> names) {
        for (const char* name : names) ASSERT_TRUE(QDir(root).mkpath(QLatin1String(name)));
    }
    QStandardItem* Volume() const { return view.GetRootItem()->child(0); }
    // Lets every pending opening and rebuild of the tree happen, however long
    // the machine takes (an opening is handed on as a posted call).
    void Settle() {
        while (view.IsOpenPending() || view.IsRefreshPending())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents();
    }
    QStringList ChildTexts(QStandardItem* item) const {
        QStringList texts;
        for (int row = 0; row < item->rowCount(); ++row) texts << item->child(row)->text();
        return texts;
    }
};

}  // namespace drive_tree_test
