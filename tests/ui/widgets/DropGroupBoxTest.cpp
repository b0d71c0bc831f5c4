/*
 * Checks that a DropGroupBox turns a drop of file URLs into one filesDropped signal carrying raw
 * byte paths, and that it refuses drags it should not take. dragAndDrop mimics the drag-and-drop
 * machinery by sending a drag-enter event and, only if the box accepts it, the matching drop.
 * Recorder collects every signal so each test can count drops and compare paths. Expected paths
 * are written as Latin-1 QStrings so that each character maps to exactly one byte of the path.
 */
#include "ui/DropGroupBox.h"

#include <QMimeData>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

namespace vesk {
namespace {

using Paths = std::vector<std::string>;

// Builds the MIME data from URL text that is already encoded, so percent escapes reach the box as
// written; the caller owns the returned object.
QMimeData* urlData(const QStringList& encodedUrls)
{
    QList<QUrl> urls;
    for (const QString& text : encodedUrls) {
        urls.append(QUrl::fromEncoded(text.toLatin1()));
    }
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

// Sends a drag entering the box, then the drop when the box accepted the drag, as the drag and
// drop machinery does. Returns whether the drag was accepted.
bool dragAndDrop(DropGroupBox& box, const QStringList& encodedUrls)
{
    const std::unique_ptr<QMimeData> mime(urlData(encodedUrls));
    const QPoint at(box.width() / 2, box.height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // Events start out accepted, so each one is ignored before sending; it ends accepted only if
    // the box accepts it.
    enter.ignore();
    QCoreApplication::sendEvent(&box, &enter);
    if (!enter.isAccepted()) {
        return false;
    }
    // The drop carries the same data as the drag, as a real drag does.
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QCoreApplication::sendEvent(&box, &drop);
    return drop.isAccepted();
}

// Every filesDropped the box emits, one list per signal.
struct Recorder
{
    explicit Recorder(DropGroupBox& box)
    {
        // Each signal appends one list, so drops.size() counts signals and each entry keeps its
        // paths in their order.
        QObject::connect(&box, &DropGroupBox::filesDropped, [this](const Paths& paths) {
            drops.push_back(paths);
        });
    }
    std::vector<Paths> drops;
};

} // namespace

class DropGroupBoxTest : public QObject
{
    Q_OBJECT

private slots:
    void oneDropGivesOneOrderedListOfRawPaths_data()
    {
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<QStringList>("paths"); // Latin-1 stands for the raw bytes

        QTest::newRow("one folder")
            << QStringList{"file:///home/u/photos"} << QStringList{"/home/u/photos"};
        // The URLs keep their order; they are not sorted.
        QTest::newRow("five files in their order")
            << QStringList{"file:///d/e.txt",
                           "file:///d/b.txt",
                           "file:///d/a.txt",
                           "file:///d/d.txt",
                           "file:///d/c.txt"}
            << QStringList{"/d/e.txt", "/d/b.txt", "/d/a.txt", "/d/d.txt", "/d/c.txt"};
        // The test names these escaped bytes as not UTF-8; they must come through as the same
        // bytes.
        QTest::newRow("not UTF-8, kept as bytes")
            << QStringList{"file:///d/caf%E9/%FF%FE.txt"}
            << QStringList{QString::fromLatin1("/d/caf\xE9/\xFF\xFE.txt")};
        // %20, %25 and %23 decode to a space, a percent sign and a hash; the other escapes give
        // UTF-8 bytes, which are compared as bytes.
        QTest::newRow("UTF-8 and escapes decoded")
            << QStringList{"file:///d/%E5%86%99%E7%9C%9F%20100%25%23"}
            << QStringList{QString::fromLatin1("/d/\xE5\x86\x99\xE7\x9C\x9F 100%#")};
        // Only file URLs with no host or with localhost are kept; another host, other schemes and
        // a path with an escaped NUL are left out, and the drop still goes through.
        QTest::newRow("other schemes, hosts and broken paths left out")
            << QStringList{"https://example.com/x",
                           "file:///d/kept",
                           "file://elsewhere.example/d/x",
                           "file://localhost/d/local",
                           "file:///d/nul%00cut",
                           "trash:///y"}
            << QStringList{"/d/kept", "/d/local"};
    }

    void oneDropGivesOneOrderedListOfRawPaths()
    {
        QFETCH(QStringList, urls);
        QFETCH(QStringList, paths);
        Paths expected;
        for (const QString& path : paths) {
            // toLatin1 turns each character back into one byte, and the explicit size keeps every
            // byte of the path.
            const QByteArray bytes = path.toLatin1();
            expected.emplace_back(bytes.constData(), static_cast<size_t>(bytes.size()));
        }

        DropGroupBox box(QStringLiteral("Source"));
        box.resize(200, 100);
        box.setAcceptFiles(true);
        Recorder recorder(box);
        QVERIFY(dragAndDrop(box, urls));
        // One drop gives exactly one signal, however many URLs it carries.
        QCOMPARE(recorder.drops.size(), size_t(1));
        QCOMPARE(recorder.drops[0], expected);
    }

    void dropWithoutALocalFileIsRefused()
    {
        DropGroupBox box;
        box.resize(200, 100);
        box.setAcceptFiles(true);
        Recorder recorder(box);
        // When no URL is an absolute local file, the drag is refused at the enter stage and no
        // drop follows.
        QVERIFY(!dragAndDrop(box, {"https://example.com/a", "file:relative/b"}));

        // Text alone, without URLs, is no drop of files either; nor is a drop that arrives
        // without the drag having been accepted.
        QMimeData text;
        text.setText(QStringLiteral("/home/u/photos"));
        QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QCoreApplication::sendEvent(&box, &drop);
        QVERIFY(!drop.isAccepted());
        QVERIFY(recorder.drops.empty());
    }

    void onlyAnAcceptingBoxTakesDrops()
    {
        DropGroupBox box;
        box.resize(200, 100);
        Recorder recorder(box);
        // A new box accepts neither files nor drops until setAcceptFiles(true).
        QVERIFY(!box.acceptsFiles());
        QVERIFY(!box.acceptDrops());
        QVERIFY(!dragAndDrop(box, {"file:///d/a"}));

        // A drop sent without its drag is ignored too.
        const std::unique_ptr<QMimeData> mime(urlData({"file:///d/a"}));
        QDropEvent drop(
            QPointF(10, 10), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QCoreApplication::sendEvent(&box, &drop);
        QVERIFY(!drop.isAccepted());
        QVERIFY(recorder.drops.empty());

        // Accepting twice is the same as once: still one signal per drop.
        box.setAcceptFiles(true);
        box.setAcceptFiles(true);
        QVERIFY(box.acceptsFiles());
        QVERIFY(box.acceptDrops());
        QVERIFY(dragAndDrop(box, {"file:///d/a", "file:///d/b"}));
        // The recorder holds one list with both paths in drop order.
        QCOMPARE(recorder.drops, (std::vector<Paths>{{"/d/a", "/d/b"}}));

        // Turning acceptance off clears acceptDrops again, and the count stays at the one earlier
        // drop.
        box.setAcceptFiles(false);
        QVERIFY(!box.acceptDrops());
        QVERIFY(!dragAndDrop(box, {"file:///d/c"}));
        QCOMPARE(recorder.drops.size(), size_t(1));
    }
};

} // namespace vesk

QTEST_MAIN(vesk::DropGroupBoxTest)
#include "DropGroupBoxTest.moc"
