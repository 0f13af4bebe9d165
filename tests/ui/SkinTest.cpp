// The committed skin is what the generator draws: the generator runs into a scratch folder and
// every image must come out as committed, pixel for pixel, with nothing missing or left over.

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
                drawn == kept,
                qPrintable(file + " differs from what the generator draws: run "
                                  "`cmake --build build --target skin` and commit the result"));
        }
    }
};

QTEST_GUILESS_MAIN(SkinTest)
#include "SkinTest.moc"
