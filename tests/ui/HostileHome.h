#pragma once

// What the windows' tests of a home folder that means harm share: the rows of what stands in
// a file's place, and a full disk as the home.

#include <QDir>
#include <QString>
#include <QTest>
#include <memory>

#include "tests/support/SmallDisk.h"
#include "tests/support/Standing.h"

namespace com::kelto::starter::sample {

// The rows of a window's test of what stands in the place of its file, `file`, or of the
// folder: the columns atFolder and standing (a ::kelto::test::Standing).
inline void addStandingRows(const char* file) {
    using ::kelto::test::Standing;
    QTest::addColumn<bool>("atFolder");
    QTest::addColumn<int>("standing");
    for (const Standing standing : ::kelto::test::EVERY_STANDING) {
        QTest::addRow("%s: %s", file, nameOf(standing)) << false << int(standing);
    }
    for (const Standing standing : {Standing::linkToTarget, Standing::fifo, Standing::device}) {
        QTest::addRow(".kelto: %s", nameOf(standing)) << true << int(standing);
    }
}

// A small disk mounted at `parent`/disk and made the home, when it can be had: see its valid()
// and why().
inline std::unique_ptr<::kelto::test::SmallDisk> smallDiskAsHome(const QString& parent) {
    const QString disk = parent + QStringLiteral("/disk");
    QDir().mkdir(disk);
    auto small = std::make_unique<::kelto::test::SmallDisk>(disk.toStdString(), 64 * 1024);
    if (small->valid()) {
        qputenv("HOME", disk.toLocal8Bit());
    }
    return small;
}

}  // namespace com::kelto::starter::sample
