// The committed skin is what the generator draws: the generator runs into a scratch folder and
// every image must come out as committed, with nothing missing or left over. Qt's raster engine
// picks its blending code by the processor's vector instructions, and those round antialiased
// edges one level apart from machine to machine, so a channel may differ by one step; a real
// change to a picture moves far more than that.

#include <algorithm>
#include <cstdlib>

#include <QDirIterator>
#include <QImageReader>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The files under `root` that the generator writes: the skin and the icons.
QStringList skinFiles(const QString& root) {
    QStringList files{QStringLiteral("logo.ico"), QStringLiteral("logo.png")};
    QDirIterator it(root + "/skin", QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        files.append(QDir(root).relativeFilePath(it.next()));
    }
    files.sort();
    return files;
}

// Every image a file holds (an icon holds several), decoded.
QList<QImage> decode(const QString& path) {
    QList<QImage> images;
    QImageReader reader(path);
    do {
        images.append(reader.read().convertToFormat(QImage::Format_ARGB32));
    } while (reader.jumpToNextImage());
    return images;
}

// Same size and format, and no channel of any pixel more than one step apart.
bool samePicture(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) {
        return false;
    }
    for (int y = 0; y < a.height(); ++y) {
        const auto* rowA = reinterpret_cast<const QRgb*>(a.constScanLine(y));
        const auto* rowB = reinterpret_cast<const QRgb*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x) {
            for (int shift = 0; shift < 32; shift += 8) {
                const int channelA = (rowA[x] >> shift) & 0xff;
                const int channelB = (rowB[x] >> shift) & 0xff;
                if (std::abs(channelA - channelB) > 1) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool samePictures(const QList<QImage>& a, const QList<QImage>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), samePicture);
}

}  // namespace

class SkinTest : public QObject {
    Q_OBJECT

private slots:
    void committedSkinIsTheGeneratorsOutput() {
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        QProcess generator;
        generator.start(QStringLiteral(KELTO_SKIN_TOOL), {scratch.path()});
        QVERIFY2(generator.waitForFinished(60000), "the generator did not finish in 60 s");
        QVERIFY2(generator.exitCode() == 0, generator.readAllStandardError().constData());

        const QString committed = QStringLiteral(KELTO_RESOURCES);
        QCOMPARE(skinFiles(committed), skinFiles(scratch.path()));
        for (const QString& file : skinFiles(scratch.path())) {
            QList<QImage> drawn = decode(scratch.filePath(file));
            QList<QImage> kept = decode(committed + "/" + file);
            QVERIFY2(
                samePictures(drawn, kept),
                qPrintable(file + " differs from what the generator draws: run "
                                  "`cmake --build build --target skin` and commit the result"));
        }
    }
};

QTEST_GUILESS_MAIN(SkinTest)
#include "SkinTest.moc"
