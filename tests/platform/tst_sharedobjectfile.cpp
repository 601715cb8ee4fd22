#include "base/QtTextBridge.h"
#include "platform/linux/SharedObjectFile.h"

#include "ElfLayout.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <elf.h>
#include <link.h>
#include <sys/stat.h>

namespace base = quellmoor::base;

using namespace quellmoor::platform;

namespace {
// This test's own executable: an ELF object of this machine, whole.
QByteArray wholeObject() {
    QFile self(QCoreApplication::applicationFilePath());
    return self.open(QIODevice::ReadOnly) ? self.readAll() : QByteArray();
}

// A whole object whose ELF header places its program headers past the end of any file.
QByteArray headersPastAnyEnd() {
    QByteArray bytes = wholeObject();
    ElfW(Ehdr) header{};
    std::memcpy(&header, bytes.constData(), sizeof header);
    header.e_phoff = ~decltype(header.e_phoff)(0) - 8;
    std::memcpy(bytes.data(), &header, sizeof header);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

class TestSharedObjectFile : public QObject {
    Q_OBJECT
private slots:
    // What the loader would map past the file's end is refused, with the path; what is whole,
    // or no ELF object at all (the loader only reads that, and refuses it itself), passes.
    void faultsBeforeTheLoader_data() {
        QTest::addColumn<QByteArray>("kind");
        QTest::addColumn<QString>("expected"); // the fault after "PATH", or empty for none
        QTest::newRow("whole") << QByteArray("whole") << QString();
        QTest::newRow("cut inside the code") << QByteArray("inside the code") << " is cut short";
        QTest::newRow("cut at the end of the data")
            << QByteArray("the end of the data") << " is cut short";
        QTest::newRow("cut in the section headers")
            << QByteArray("only the section headers") << " is cut short";
        QTest::newRow("the ELF header alone")
            << QByteArray("the ELF header alone") << " is cut short";
        QTest::newRow("half an ELF header") << QByteArray("half a header") << " is cut short";
        QTest::newRow("program headers past any end")
            << QByteArray("past any end") << " is cut short";
        QTest::newRow("empty") << QByteArray("empty") << QString();
        QTest::newRow("text") << QByteArray("text") << QString();
        QTest::newRow("a folder") << QByteArray("folder") << " is not a regular file";
        QTest::newRow("a named pipe") << QByteArray("pipe") << " is not a regular file";
        QTest::newRow("missing") << QByteArray("missing") << ": No such file or directory";
    }
    void faultsBeforeTheLoader() {
        QFETCH(QByteArray, kind);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("libpart.so"));
        const QByteArray whole = wholeObject();
        QVERIFY(ElfLayout::endOfLoadedSegments(whole) > 0);
        if (kind == "folder") {
            QVERIFY(QDir().mkdir(path));
        } else if (kind == "pipe") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (kind == "empty") {
            QVERIFY(writeFile(path, {}));
        } else if (kind == "text") {
            QVERIFY(writeFile(path, "INPUT(libc.so.6)\n"));
        } else if (kind == "half a header") {
            QVERIFY(writeFile(path, whole.left(sizeof(ElfW(Ehdr)) / 2)));
        } else if (kind == "past any end") {
            QVERIFY(writeFile(path, headersPastAnyEnd()));
        } else if (kind != "missing") {
            const qint64 kept = ElfLayout::keptBy(kind, whole);
            QVERIFY(kept > 0 && kept <= whole.size());
            QVERIFY(writeFile(path, whole.left(kept)));
        }
        const std::optional<QString> fault = base::qtReason(sharedObjectFault(base::toUtf8(path)));
        if (expected.isEmpty()) {
            QVERIFY2(!fault, qPrintable(fault.value_or(QString())));
            return;
        }
        QVERIFY(fault.has_value());
        QVERIFY2(fault->startsWith(path + expected), qPrintable(*fault));
        QCOMPARE(fault->count(u'\n'), 0);
    }

    // A path is put into the reason whole, whatever it holds: a "%1" in a folder's name is no
    // place for the numbers that follow it.
    void pathWithPercentSignsStaysWhole() {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("build %1 of %2"));
        QVERIFY(QDir().mkdir(folder));
        const QString path = folder + QStringLiteral("/libpart.so");
        constexpr qsizetype HeaderSize = sizeof(ElfW(Ehdr));
        QVERIFY(writeFile(path, wholeObject().left(HeaderSize / 2)));
        const std::optional<QString> fault = base::qtReason(sharedObjectFault(base::toUtf8(path)));
        QVERIFY(fault.has_value());
        QCOMPARE(*fault, path + QStringLiteral(" is cut short: ") + QString::number(HeaderSize) +
                             QStringLiteral(" bytes are needed, the file has ") +
                             QString::number(HeaderSize / 2));
    }
};

QTEST_GUILESS_MAIN(TestSharedObjectFile)
#include "tst_sharedobjectfile.moc"
