/*
 * Tests the settings-file functions readIni, writeIni, editIni and checkIniWritable against a
 * config.ini in a temporary directory. The tests cover read-back and exact on-disk bytes, parsing
 * of files written by other tools, line-by-line rewrites, deletions, GBK encoding and the read
 * cap. They also cover failure reporting and writers in separate processes that race or are
 * killed. FakeDialogs captures any notice a write would show, so a test can assert that none or
 * exactly one appeared; while an IniFailureLog is alive it collects failures instead. The helpers
 * in the anonymous namespace check that a file is still well formed, build large site histories,
 * and read permission bits independently of the running user.
 */
#include "app/ini.h"
#include "fakedialogs.h"
#include "files.h"
#include "text/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLockFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// Every line is blank, a comment, a section header or key=value.
bool parsesAsIni(const QByteArray& data) {
    // A line matches one of four forms: empty; a comment starting with ; or #; a bracketed header
    // with at least one character and no ] inside; or a key containing neither = nor [, followed
    // by = and anything.
    static const QRegularExpression line(QStringLiteral("^(|[;#].*|\\[[^\\]]+\\]|[^=\\[]+=.*)$"));
    // Splitting on LF leaves an empty final element when the data ends with a line break. Every
    // other element must end in CR, so an LF-only line or a last line without a break counts as
    // torn. Empty data splits into one empty element and passes.
    const QList<QByteArray> lines = data.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray l = lines[i];
        if (!l.endsWith('\r')) {
            if (i != lines.size() - 1 || !l.isEmpty()) return false; // a torn last line
            continue;
        }
        l.chop(1);
        // Decoding as GBK first means a double-byte character whose trail byte is [ or ] is
        // matched as one character, not as a bracket.
        if (!line.match(gbk::decode(l)).hasMatch()) return false;
    }
    return true;
}

// About size bytes of site histories, the way a file grows with use; the
// last site's section holds a known value.
QByteArray largeHistory(qsizetype size) {
    // Each repeated block is one site section with a baidu and a google line: 207 plus 191 bytes,
    // plus its header (13 bytes for site0). So about 411 bytes each, and 2 MB takes roughly five
    // thousand sections.
    QByteArray out = "[common]\r\nurls=www.a.com|www.b.com\r\n";
    const QByteArray history = "baidu=" + QByteArray("1024,").repeated(39) + "1024\r\n" +
                               "google=" + QByteArray("88,").repeated(60) + "88\r\n";
    int site = 0;
    // The loop stops at the first size at or past the target, so the result overshoots by less
    // than one block plus the final section.
    while (out.size() < size)
        out += "[site" + QByteArray::number(site++) + ".com]\r\n" + history;
    // The last section's value 1,2,3 is read back after rewrites to show the end of a large file
    // survived.
    out += "[last.example.com]\r\nbaidu=1,2,3\r\n";
    return out;
}

// A file's permissions for its owner, group and others, not what they mean
// for the user running the test (root may write anything).
QFile::Permissions ownPermissions(const QString& path) {
    // The User bits describe what the current process may do, which for root is everything.
    // Masking them leaves only the stored Owner, Group and Other bits, so comparisons before and
    // after a failed write mean the same thing as any user.
    return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
}

} // namespace

// QtTest runs the private slots in declaration order, each data row separately, with init before
// each.
class TestIni : public QObject {
    Q_OBJECT

private:
    // Created once for the test object and shared by every slot. Files and subdirectories one slot
    // leaves here stay for later slots unless that slot removes them.
    QTemporaryDir m_dir;
    // Path of config.ini inside m_dir. Slots that build their own layouts use other paths.
    QString m_path;

private slots:
    void init() {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("config.ini"));
        // Only config.ini is removed, so each slot starts without a settings file. Anything else a
        // slot leaves beside it, such as a lock, is not cleaned here.
        QFile::remove(m_path);
    }

    void readOfMissingFileIsEmptyAndCreatesNothing() {
        QCOMPARE(readIni(QStringLiteral("common"), QStringLiteral("urls"), m_path), QString());
        // The empty result must be non-null. In writeIni a null value means delete, so a read that
        // returned null could turn a copy-back into a deletion.
        QVERIFY(!readIni(QStringLiteral("common"), QStringLiteral("urls"), m_path).isNull());
        QVERIFY(!QFileInfo::exists(m_path));
        // A read takes no lock file and creates nothing.
        QVERIFY(!QFileInfo::exists(m_path + QStringLiteral(".lock")));
    }

    // Each row writes section, key and value, checks the exact bytes, then reads with readSection
    // and readKey, which may be spelled differently.
    void writeThenRead_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("readSection");
        QTest::addColumn<QString>("readKey");
        QTest::addColumn<QByteArray>("onDisk");

        // Lookup ignores case in both section and key, while the file keeps the spelling used on
        // the first write.
        QTest::newRow("names ignore case")
            << "common"
            << "defUrl"
            << "www.a.com"
            << "COMMON"
            << "defurl" << QByteArray("[common]\r\ndefUrl=www.a.com\r\n");
        // The value is stored GBK-encoded, two bytes per Chinese character, with CR LF line ends.
        QTest::newRow("two Chinese characters, GBK on disk")
            << "common"
            << "urls"
            << "中文"
            << "common"
            << "urls" << QByteArray("[common]\r\nurls=\xD6\xD0\xCE\xC4\r\n");
        QTest::newRow("Chinese section and key")
            << "网站"
            << "关键"
            << "值"
            << "网站"
            << "关键" << QByteArray("[\xCD\xF8\xD5\xBE]\r\n\xB9\xD8\xBC\xFC=\xD6\xB5\r\n");
        // GBK trail bytes can be "]" (0x5D) or "[" (0x5B): the section
        // header is found in the decoded text, not in the raw bytes.
        QTest::newRow("section with a ] trail byte")
            << "www.揮沒.com"
            << "k"
            << "v"
            << "WWW.揮沒.COM"
            << "k" << QByteArray("[www.\x93\x5D\x9B\x5D.com]\r\nk=v\r\n");
        QTest::newRow("section with a [ trail byte") << "嘯"
                                                     << "k"
                                                     << "v"
                                                     << "嘯"
                                                     << "k" << QByteArray("[\x87\x5B]\r\nk=v\r\n");
        // The header on disk holds a literal ]. Reading A]B finds it, so the name runs to the
        // header's closing bracket, not the first ].
        QTest::newRow("section name holding ]") << "a]b"
                                                << "k"
                                                << "v"
                                                << "A]B"
                                                << "k" << QByteArray("[a]b]\r\nk=v\r\n");
        QTest::newRow("value holding =") << "s"
                                         << "k"
                                         << "a=b=c"
                                         << "s"
                                         << "k" << QByteArray("[s]\r\nk=a=b=c\r\n");
        // An empty but non-null value writes k= and keeps the key; only a null value deletes it.
        QTest::newRow("empty value kept as a key") << "s"
                                                   << "k"
                                                   << ""
                                                   << "s"
                                                   << "k" << QByteArray("[s]\r\nk=\r\n");
    }
    void writeThenRead() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, readSection);
        QFETCH(QString, readKey);
        QFETCH(QByteArray, onDisk);

        // A write to a writable path must show no notice; the dialogs object records anything that
        // would have been shown.
        FakeDialogs dialogs;
        writeIni(section, key, value, m_path);
        QCOMPARE(readBytes(m_path), onDisk);
        // The value comes back through the other spelling given in the row.
        QCOMPARE(readIni(readSection, readKey, m_path), value);
        // Writing it again finds the same section and key: nothing is added.
        writeIni(readSection, readKey, value, m_path);
        QCOMPARE(readBytes(m_path), onDisk);
        QVERIFY(dialogs.shown.isEmpty());
    }

    // Rows are files as another tool or a person might write them, read without any write first.
    void readsWhatOthersWrote_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // LF-only line ends are accepted on read, though writes always produce CR LF.
        QTest::newRow("LF line ends") << QByteArray("[a]\nk=v\nx=y\n") << "a"
                                      << "x"
                                      << "y";
        // A last line without a line break is still read.
        QTest::newRow("no final line break") << QByteArray("[a]\r\nk=v") << "a"
                                             << "k"
                                             << "v";
        // Blanks and tabs around the header name, the key and the value are trimmed; the blank
        // inside v w is kept.
        QTest::newRow("blanks around names and value")
            << QByteArray("  [ a ]  \r\n\t k \t=  v w  \r\n") << "a"
            << "k"
            << "v w";
        // One pair of surrounding double quotes is removed and the blanks inside them are kept.
        QTest::newRow("quoted value") << QByteArray("[a]\r\nk=\" v \"\r\n") << "a"
                                      << "k"
                                      << " v ";
        // Section names compare without case, and only the first copy is searched, even with
        // another section between.
        QTest::newRow("first of duplicate sections")
            << QByteArray("[a]\r\nk=1\r\n[b]\r\n[A]\r\nk=2\r\nj=3\r\n") << "a"
            << "k"
            << "1";
        // j lives only in the second copy of the section, so it is not found: duplicate sections
        // are not merged.
        QTest::newRow("duplicate section not merged")
            << QByteArray("[a]\r\nk=1\r\n[A]\r\nj=3\r\n") << "a"
            << "j"
            << "";
        // Among keys that differ only in case, the first wins.
        QTest::newRow("first of duplicate keys") << QByteArray("[a]\r\nk=1\r\nK=2\r\n") << "a"
                                                 << "k"
                                                 << "1";
        QTest::newRow("key of another section") << QByteArray("[a]\r\nk=1\r\n[b]\r\nj=2\r\n") << "a"
                                                << "j"
                                                << "";
        // A key above every header belongs to no section.
        QTest::newRow("key before any section") << QByteArray("k=1\r\n[a]\r\n") << "a"
                                                << "k"
                                                << "";
        QTest::newRow("missing section") << QByteArray("[a]\r\nk=1\r\n") << "b"
                                         << "k"
                                         << "";
        // A line starting with [ but lacking a closing ] is not a header, so it does not end
        // section a and k=2 is still found in it.
        QTest::newRow("unclosed bracket line is no header")
            << QByteArray("[a]\r\n[oops=1\r\nk=2\r\n") << "a"
            << "k"
            << "2";
        // Lines starting with ; or # are skipped even when they look like key=value, and blank
        // lines do not end the section.
        QTest::newRow("comment and blank lines inside the section")
            << QByteArray("[a]\r\n; k=0\r\n\r\n# x\r\nk = 1\r\n") << "a"
            << "k"
            << "1";
        // The file is built by encoding the text, so the name's trail byte lands in the header
        // bytes as a raw ].
        QTest::newRow("GBK trail byte ] in a section name")
            << gbk::encode(QStringLiteral("[乗]\r\nk=v\r\n")) << QStringLiteral("乗") << "k"
            << "v";
        QTest::newRow("Chinese key and value")
            << gbk::encode(QStringLiteral("[历史]\r\n关键词=站长 工具\r\n"))
            << QStringLiteral("历史") << QStringLiteral("关键词") << QStringLiteral("站长 工具");
        // A line whose key is only blanks matches no key and is skipped.
        QTest::newRow("key with only blanks before =")
            << QByteArray("[a]\r\n  =1\r\nk=2\r\n") << "a"
            << "k"
            << "2";
    }
    void readsWhatOthersWrote() {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // writeBytes puts the raw bytes in place, bypassing writeIni.
        QVERIFY(writeBytes(m_path, file));
        QCOMPARE(readIni(section, key, m_path), expected);
    }

    // The hand-made file mixes comments, blank lines, LF endings and bytes that are not valid GBK.
    void foreignLinesSurviveWrites() {
        QVERIFY(writeBytes(m_path,
                           "; made by hand\n\n[other]\nx=1\n\n[common]\nurls=a\n# note\n\n[last]\n"
                           "\xFF\xFE odd bytes\n"));
        // The differently cased call updates the existing urls key, whose spelling is kept.
        writeIni(QStringLiteral("COMMON"), QStringLiteral("URLS"), QStringLiteral("b"), m_path);
        writeIni(QStringLiteral("common"), QStringLiteral("defUrl"), QStringLiteral("c"), m_path);
        // A section not yet in the file is appended after the last line, here after the odd-bytes
        // line.
        writeIni(QStringLiteral("new"), QStringLiteral("k"), QStringLiteral("v"), m_path);
        // An existing key keeps its spelling, a new key goes after the
        // section's last key, a new section at the end; CR LF throughout.
        QCOMPARE(readBytes(m_path),
                 QByteArray("; made by hand\r\n\r\n[other]\r\nx=1\r\n\r\n[common]\r\nurls=b\r\n"
                            "defUrl=c\r\n# note\r\n\r\n[last]\r\n\xFF\xFE odd bytes\r\n"
                            "[new]\r\nk=v\r\n"));
    }

    void nullKeyDeletesSectionNullValueDeletesKey() {
        // The ; kept? comment sits inside the first site section, and a second copy, SITE, follows
        // common.
        QVERIFY(writeBytes(
            m_path, "[site]\r\na=1\r\nb=2\r\n; kept?\r\n[common]\r\nurls=x\r\n[SITE]\r\nc=3\r\n"));
        // A null value deletes only key a; key b in the same section stays.
        writeIni(QStringLiteral("site"), QStringLiteral("a"), QString(), m_path);
        QCOMPARE(readIni(QStringLiteral("site"), QStringLiteral("a"), m_path), QString());
        QCOMPARE(readIni(QStringLiteral("site"), QStringLiteral("b"), m_path), QStringLiteral("2"));

        // The whole section goes, with its lines and its duplicate.
        writeIni(QStringLiteral("Site"), QString(), QString(), m_path);
        // The comment inside the first copy went with it, and common, which lay between the
        // copies, is untouched.
        QCOMPARE(readBytes(m_path), QByteArray("[common]\r\nurls=x\r\n"));
        QCOMPARE(readIni(QStringLiteral("site"), QStringLiteral("b"), m_path), QString());
        QCOMPARE(readIni(QStringLiteral("site"), QStringLiteral("c"), m_path), QString());
    }

    // editIni takes a batch of (section, key, editor) entries and applies them in order in one
    // rewrite. Each editor gets the current value and returns the new one; null means delete.
    void editsApplyInOrderInOneWrite() {
        QVERIFY(writeBytes(m_path, "; mine\r\n[site]\r\nbaidu=\"1,2\"\r\ngone=x\r\n"));
        QStringList seen;
        // Builds an editor that records the value it was given and returns it with a comma and v
        // appended.
        auto append = [&seen](const QString& v) {
            return [&seen, v](const QString& current) {
                seen << current;
                return current + u',' + v;
            };
        };
        // Trace: baidu holds the quoted 1,2 and becomes 1,2,3; google is missing, gets an empty
        // string and becomes ,7; baidu then sees 1,2,3 and becomes 1,2,3,4. The null edit of gone
        // deletes it without adding to seen. The null-section edit is skipped and its editor never
        // called, which is why seen has four entries. new/k gets an empty string.
        editIni({{QStringLiteral("SITE"), QStringLiteral("Baidu"), append(QStringLiteral("3"))},
                 {QStringLiteral("site"), QStringLiteral("google"), append(QStringLiteral("7"))},
                 // A later edit sees what an earlier one of the batch wrote.
                 {QStringLiteral("site"), QStringLiteral("baidu"), append(QStringLiteral("4"))},
                 {QStringLiteral("site"), QStringLiteral("gone"),
                  [](const QString&) { return QString(); }},
                 {QString(), QStringLiteral("skipped"), append(QStringLiteral("x"))},
                 {QStringLiteral("new"), QStringLiteral("k"), append(QStringLiteral("v"))}},
                m_path);
        // Values are read as readIni reads them (unquoted, missing as empty).
        QCOMPARE(seen, (QStringList{"1,2", "", "1,2,3", ""}));
        // The value that was quoted is written back without quotes, and the new section goes at
        // the end.
        QCOMPARE(readBytes(m_path),
                 QByteArray("; mine\r\n[site]\r\nbaidu=1,2,3,4\r\ngoogle=,7\r\n[new]\r\nk=,v\r\n"));
        // Deletions of keys that are not there leave the file as it was.
        QVERIFY(writeBytes(m_path, "[site]\r\nk=1\r\n"));
        // Returns the file's inode number, or 0 if stat fails. An unchanged inode means the file
        // was not replaced.
        auto inode = [this] {
            struct stat st {};
            return ::stat(QFile::encodeName(m_path).constData(), &st) == 0 ? st.st_ino : 0;
        };
        const auto before = inode();
        // Deleting a key that is absent and deleting from a section that is absent change nothing.
        editIni({{QStringLiteral("site"), QStringLiteral("none"),
                  [](const QString&) { return QString(); }},
                 {QStringLiteral("other"), QStringLiteral("k"),
                  [](const QString&) { return QString(); }}},
                m_path);
        // With nothing to change, no new file is put in place.
        QCOMPARE(inode(), before);
        editIni({{QStringLiteral("site"), QStringLiteral("k"),
                  [](const QString&) { return QStringLiteral("2"); }}},
                m_path);
        // A real change gives the path a different inode, so the rewrite puts a new file in place
        // rather than overwriting in place.
        QVERIFY(inode() != before);
    }

    void deletesOnMissingFileCreateNothing() {
        FakeDialogs dialogs;
        // A null key would delete section s and a null value would delete key k, but with no file
        // there is nothing to delete.
        writeIni(QStringLiteral("s"), QString(), QString(), m_path);
        writeIni(QStringLiteral("s"), QStringLiteral("k"), QString(), m_path);
        // Neither deletion creates the file, nor does either count as a failure that shows a
        // notice.
        QVERIFY(!QFileInfo::exists(m_path));
        QVERIFY(dialogs.shown.isEmpty());
    }

    // A settings file that cannot be written is left exactly as it was, the
    // write says so, and the failure is reported with its reason.
    void unwritableFileIsLeftAlone_data() {
        // reason is text expected inside the failure's reason, one per kind of obstacle.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("read-only file") << "read-only file"
                                        << "只读";
        QTest::newRow("directory") << "directory"
                                   << "目录";
        // Root may read any file and write in any directory.
        QTest::newRow("unreadable file") << "unreadable file"
                                         << "无法读取";
        QTest::newRow("read-only directory") << "read-only directory"
                                             << "目录中写入";
    }
    void unwritableFileIsLeftAlone() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        // Checked on the effective user, since file permissions do not restrain root.
        const bool root = ::geteuid() == 0;
        if (root && (kind == "unreadable file" || kind == "read-only directory"))
            QSKIP("root may read and write regardless of permissions");
        QDir dir(m_dir.path());
        // Each kind gets its own subdirectory named after it with dashes, so the rows do not
        // disturb each other.
        const QString sub = QString(kind).replace(u' ', u'-');
        QVERIFY(dir.mkpath(sub));
        const QString path = dir.filePath(sub + QStringLiteral("/config.ini"));
        const QByteArray content = "[common]\r\nurls=a\r\n";
        // The default file mode is read-only for owner and group, the read-only file row.
        QFile::Permissions mode = QFile::ReadOwner | QFile::ReadGroup;
        if (kind == QLatin1String("directory")) {
            // For this kind the settings path is itself a directory, so it can be neither read as
            // a file nor replaced.
            QVERIFY(dir.mkpath(sub + QStringLiteral("/config.ini")));
        } else {
            QVERIFY(writeBytes(path, content));
            // Write-only for the owner: the file can be written but not read, so a rewrite cannot
            // copy it.
            if (kind == QLatin1String("unreadable file")) mode = QFile::WriteOwner;
            // The file keeps its permissions as written; they are recorded so the end of the test
            // can check a failed write left them alone.
            if (kind == QLatin1String("read-only directory"))
                mode = ownPermissions(path);
            else
                QVERIFY(QFile::setPermissions(path, mode));
        }
        const QString parent = dir.filePath(sub);
        const QFile::Permissions parentMode = QFile::permissions(parent);
        // Read and search only: the file can be read, but no new file can be created beside it.
        if (kind == QLatin1String("read-only directory"))
            QVERIFY(QFile::setPermissions(parent, QFile::ReadOwner | QFile::ExeOwner));

        // While this log lives, failures are collected in it.
        IniFailureLog log;
        const bool writable = checkIniWritable(path);
        const bool written =
            writeIni(QStringLiteral("common"), QStringLiteral("urls"), QStringLiteral("b"), path);
        const bool edited = editIni({{QStringLiteral("site"), QStringLiteral("baidu"),
                                      [](const QString& h) { return h + QStringLiteral(",1"); }}},
                                    path);
        // Restored before any check, because a failing QVERIFY returns at once and would leave a
        // directory the temporary directory could not clean up.
        QFile::setPermissions(parent, parentMode);
        QVERIFY(!writable);
        QVERIFY(!written);
        QVERIFY(!edited);
        // One failure per call: the check, the write and the edit each record one.
        QCOMPARE(log.failures().size(), 3);
        QCOMPARE(log.failures().first().path, path);
        // The reason is printed when the check fails, to show what was reported instead.
        QVERIFY2(log.failures().first().reason.contains(reason),
                 qPrintable(log.failures().first().reason));
        // The user-facing message names the path in native separators.
        QVERIFY(log.failures().first().message().contains(QDir::toNativeSeparators(path)));
        // Afterwards a directory must still be a directory. A file must keep its mode and content;
        // only config.ini may remain beside it, and in the directory case no files at all.
        if (kind == QLatin1String("directory")) {
            QVERIFY(QFileInfo(path).isDir());
        } else {
            QCOMPARE(ownPermissions(path), mode);
            // Owner read and write are granted back so the unreadable file can be read for the
            // comparison.
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
            QCOMPARE(readBytes(path), content);
        }
        // Nothing is left beside it.
        QCOMPARE(QDir(parent).entryList(QDir::Files | QDir::Hidden),
                 kind == QLatin1String("directory") ? QStringList() : QStringList{"config.ini"});
    }

    // The check before a write changes nothing, and makes nothing.
    void checkOfWritableFileChangesNothing() {
        FakeDialogs dialogs;
        // For a missing file in a writable directory the check succeeds without creating the file.
        QVERIFY(checkIniWritable(m_path));
        QVERIFY(!QFileInfo::exists(m_path));
        QVERIFY(writeBytes(m_path, "[s]\nk=1"));
        // The modification time is taken so that the second check can be shown not to touch the
        // file.
        const QDateTime modified = QFileInfo(m_path).lastModified();
        QVERIFY(checkIniWritable(m_path));
        QCOMPARE(readBytes(m_path), QByteArray("[s]\nk=1"));
        QCOMPARE(QFileInfo(m_path).lastModified(), modified);
        // The check leaves no probe or lock files beside the settings file.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{"config.ini"});
        QVERIFY(dialogs.shown.isEmpty());
    }

    // A file that cannot be written shows one notice, not one for every key
    // or every query, until a write to it succeeds again.
    void failedWritesShowOneNoticeUntilOneSucceeds() {
        FakeDialogs dialogs;
        // Making config.ini a directory makes every write to it fail.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("config.ini")));
        // Runs three writes and one edit against the path and counts how many failed; 4 means all
        // did.
        auto failures = [&] {
            int failed = 0;
            for (int i = 0; i < 3; ++i)
                failed += writeIni(QStringLiteral("s"), QStringLiteral("k%1").arg(i),
                                   QStringLiteral("v"), m_path)
                              ? 0
                              : 1;
            failed += editIni({{QStringLiteral("s"), QStringLiteral("h"),
                                [](const QString&) { return QStringLiteral("1"); }}},
                              m_path)
                          ? 0
                          : 1;
            return failed;
        };
        QCOMPARE(failures(), 4);
        // Four failures, one notice.
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(dialogs.shown.first().text.contains(QStringLiteral("目录")));

        // Once the file can be written again, the next failure is news.
        QVERIFY(QDir(m_path).removeRecursively());
        QVERIFY(writeIni(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"), m_path));
        QCOMPARE(dialogs.shown.size(), 1);
        QVERIFY(QFile::remove(m_path));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("config.ini")));
        // With the path blocked again, the first failure of this round shows a second notice and
        // the other three are silent.
        QCOMPARE(failures(), 4);
        QCOMPARE(dialogs.shown.size(), 2);

        // A log that collects failures hears of every one, the repeated ones
        // marked, and no notice is shown meanwhile.
        {
            // With the log alive, failures go to it rather than to notices.
            IniFailureLog log;
            QCOMPARE(failures(), 4);
            QCOMPARE(log.failures().size(), 4);
            // The first failure here is marked repeated because the previous round ended in
            // failure with no success since.
            QVERIFY(log.failures().first().repeated);
            // The four failures of one file give a single message.
            QCOMPARE(log.messages().size(), 1);
        }
        QCOMPARE(dialogs.shown.size(), 2);
        // Leaving the path writable and ending on a success resets the failure state, so a later
        // slot's first failure is not taken as a repeat.
        QVERIFY(QDir(m_path).removeRecursively());
        QVERIFY(writeIni(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"), m_path));
    }

    void lineBreaksCannotForgeLines() {
        // Each CR and LF in a stored value becomes a blank, so a\r\n[evil]\nx=1 is written as a,
        // two blanks, [evil], a blank, x=1, on one line.
        writeIni(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("a\r\n[evil]\nx=1"),
                 m_path);
        QCOMPARE(readIni(QStringLiteral("evil"), QStringLiteral("x"), m_path), QString());
        QCOMPARE(readIni(QStringLiteral("s"), QStringLiteral("k"), m_path),
                 QStringLiteral("a  [evil] x=1"));
    }

    // A name is looked for as it is stored: one written with a line break in
    // it (stored with a blank) or blanks around it finds its own section and
    // key on the next write and read, instead of adding a copy each time.
    void namesAreLookedForAsStored_data() {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("header");
        // The trailing LF becomes a blank inside the brackets, which a read would trim. Lookups
        // must still compare against this stored form or each run would add another section.
        QTest::newRow("LF in the section") << "www.a.com\n"
                                           << "baidu" << QByteArray("[www.a.com ]");
        // Each of CR and LF becomes its own blank, giving two blanks inside the name.
        QTest::newRow("CR LF inside the section") << "www.a\r\n.com"
                                                  << "baidu" << QByteArray("[www.a  .com]");
        // The key has blanks around it and a CR inside; the header stays plain because only the
        // key changes.
        QTest::newRow("line break and blanks in the key")
            << "www.a.com"
            << " bai\rdu " << QByteArray("[www.a.com]");
        // A character GBK cannot encode is stored as ?, and later lookups of the same name must
        // find that ?.
        QTest::newRow("character GBK cannot hold") << "www.\u0e01.com"
                                                   << "baidu" << QByteArray("[www.?.com]");
    }
    // Each of three runs makes two edits and one write in the same odd-named section, as a history
    // update does. One copy of the section must collect them all.
    void namesAreLookedForAsStored() {
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QByteArray, header);
        QVERIFY(writeBytes(m_path, "[common]\r\nurls=x\r\n"));
        for (int run = 1; run <= 3; ++run) {
            // As the history records a query's figures: two edits a run.
            QVERIFY(editIni({{section, key,
                              [run](const QString& h) { return h + u',' + QString::number(run); }},
                             {section, QStringLiteral("google"),
                              [](const QString& h) { return h + QStringLiteral(",7"); }}},
                            m_path));
            QVERIFY(writeIni(section, QStringLiteral("keywords"), QStringLiteral("k"), m_path));
        }
        const QByteArray data = readBytes(m_path);
        // Two headers means common plus a single copy of the odd-named section.
        QCOMPARE(data.count('['), 2);
        QVERIFY2(data.contains(header + "\r\n"), data.constData());
        // Each run appended its number to an initially empty value: ,1 then ,1,2 then ,1,2,3.
        QCOMPARE(readIni(section, key, m_path), QStringLiteral(",1,2,3"));
        QCOMPARE(readIni(section, QStringLiteral("google"), m_path), QStringLiteral(",7,7,7"));
        // A null key removes the odd-named section under its stored name, restoring the original
        // file.
        QVERIFY(writeIni(section, QString(), QString(), m_path));
        QCOMPARE(readBytes(m_path), QByteArray("[common]\r\nurls=x\r\n"));
    }

    // The rewrite copies the file line by line; what it writes, byte for byte.
    void rewritesLineByLine_data() {
        QTest::addColumn<QByteArray>("before");
        // Flattened triples; ~ stands for a null value, which deletes the key.
        QTest::addColumn<QStringList>("edits"); // section, key, value ("~" deletes)
        QTest::addColumn<QByteArray>("after");
        // Only j changes, to 3. Every LF-only line and the unterminated last line come out ending
        // in CR LF.
        QTest::newRow("LF and a last line without a break become CR LF")
            << QByteArray("; x\n[s]\nk=1\n\n[t]\r\nj=2") << QStringList{"t", "j", "3"}
            << QByteArray("; x\r\n[s]\r\nk=1\r\n\r\n[t]\r\nj=3\r\n");
        // Trace: x=1 and y=2 (through S) go after b=2, the section's last key, past the ; c
        // comment and before the blank line. X then finds x without case and sets it to 3, keeping
        // the spelling x.
        QTest::newRow("added keys after the last key, in order, before comments")
            << QByteArray("[s]\r\na=1\r\n; c\r\nb=2\r\n\r\n; end\r\n[t]\r\n")
            << QStringList{"s", "x", "1", "S", "y", "2", "s", "X", "3"}
            << QByteArray("[s]\r\na=1\r\n; c\r\nb=2\r\nx=3\r\ny=2\r\n\r\n; end\r\n[t]\r\n");
        // Both edits touch only the first copy: k is set to 3 and n is added there, while the
        // second copy's k=2 stays.
        QTest::newRow("only the first copy of a section is edited")
            << QByteArray("[s]\r\nk=1\r\n[S]\r\nk=2\r\n")
            << QStringList{"s", "k", "3", "s", "n", "4"}
            << QByteArray("[s]\r\nk=3\r\nn=4\r\n[S]\r\nk=2\r\n");
        // The first k is rewritten as k=3 without its original blanks and K=2 stays. In t the
        // deletion removes k=5 and leaves the bare header.
        QTest::newRow("a duplicate key: the first is set, every copy deleted")
            << QByteArray("[s]\r\n k = 1\r\nK=2\r\nj=0\r\n[t]\r\nk=5\r\n")
            << QStringList{"s", "k", "3", "t", "k", "~"}
            << QByteArray("[s]\r\nk=3\r\nK=2\r\nj=0\r\n[t]\r\n");
        // After a is deleted, b=2 is the last key, so the re-added a=9 goes after it and before
        // the comment.
        QTest::newRow("deleted and added again: after the last key kept")
            << QByteArray("[s]\r\na=1\r\nb=2\r\n; c\r\n")
            << QStringList{"s", "a", "~", "s", "a", "9"}
            << QByteArray("[s]\r\nb=2\r\na=9\r\n; c\r\n");
        // s has no keys, so k=v goes straight after its header and before the comment. n1 and n2
        // are appended in the order first met, and N1 finds the n1 added earlier in the same
        // batch.
        QTest::newRow("added to a section without keys, and new sections")
            << QByteArray("[s]\r\n; only a comment\r\n")
            << QStringList{"n1", "a", "1", "s", "k", "v", "n2", "b", "2", "N1", "c", "3"}
            << QByteArray(
                   "[s]\r\nk=v\r\n; only a comment\r\n[n1]\r\na=1\r\nc=3\r\n[n2]\r\nb=2\r\n");
        // Longer than the buffer a rewrite reads through.
        const QByteArray longValue(700 * 1024, 'x');
        // The 700 KiB value must be copied unchanged while a later section is edited.
        QTest::newRow("lines longer than the read buffer")
            << QByteArray("[a]\r\nlong=" + longValue + "\r\n[s]\r\nk=1\r\n")
            << QStringList{"s", "k", "2"}
            << QByteArray("[a]\r\nlong=" + longValue + "\r\n[s]\r\nk=2\r\n");
    }
    void rewritesLineByLine() {
        QFETCH(QByteArray, before);
        QFETCH(QStringList, edits);
        QFETCH(QByteArray, after);
        QVERIFY(writeBytes(m_path, before));
        QList<IniEdit> batch;
        // Steps through triples; a trailing partial triple is ignored.
        for (qsizetype i = 0; i + 2 < edits.size(); i += 3) {
            const QString v = edits[i + 2] == QLatin1String("~") ? QString() : edits[i + 2];
            // Each editor ignores the current value and returns the row's value, or null for a
            // deletion.
            batch.append({edits[i], edits[i + 1], [v](const QString&) { return v; }});
        }
        QVERIFY(editIni(batch, m_path));
        QCOMPARE(readBytes(m_path), after);
    }

    // readIni returns at most 10,239 bytes of GBK, cutting only at a character boundary; writeIni
    // stores the whole value.
    void readIsCappedAtGbkBytes_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // ASCII letters are one byte each in GBK, so the length in characters equals the length in
        // bytes.
        const QString a10239(10239, QLatin1Char('a'));
        const QString a10238(10238, QLatin1Char('a'));
        const QString a10237(10237, QLatin1Char('a'));
        QTest::newRow("10,239 bytes whole") << a10239 << a10239;
        QTest::newRow("10,240 bytes cut") << a10239 + "b" << a10239;
        // 10,237 bytes plus two for the character is exactly 10,239, so nothing is cut.
        QTest::newRow("double-byte ending at the cap") << a10237 + "中" << a10237 + "中";
        // The cap falls inside the last character: the whole character goes.
        QTest::newRow("double-byte across the cap") << a10238 + "中" << a10238;
        // 6,000 characters are 12,000 bytes. 5,119 characters are 10,238 bytes, within the cap,
        // while one more would be 10,240.
        QTest::newRow("Chinese only")
            << QString(6000, QChar(0x4E2D)) << QString(5119, QChar(0x4E2D));
    }
    void readIsCappedAtGbkBytes() {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        writeIni(QStringLiteral("s"), QStringLiteral("k"), value, m_path);
        QCOMPARE(readIni(QStringLiteral("s"), QStringLiteral("k"), m_path), expected);
        // The file keeps the whole value.
        QVERIFY(readBytes(m_path).contains(gbk::encode(value)));
    }

    void failedWriteShowsTimedNotice() {
        FakeDialogs dialogs;
        // The parent directory does not exist, so the write fails.
        const QString path = m_dir.filePath(QStringLiteral("no-such-dir/config.ini"));
        QVERIFY(!writeIni(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"), path));
        QCOMPARE(dialogs.shown.size(), 1);
        const dialogs::Message& m = dialogs.shown.first();
        // The notice names the path it could not write.
        QVERIFY(m.text.contains(path));
        QVERIFY(m.caption.isEmpty());
        QCOMPARE(m.icon, dialogs::Icon::Information);
        QCOMPARE(m.buttons, dialogs::Buttons::Ok);
        // The notice is informational, has no caption and only an OK button, closes itself after
        // 5,000 ms and is not application-modal.
        QCOMPARE(m.timeoutMs, 5000);
        QVERIFY(!m.applicationModal);
        // The failed write does not create the missing directory or the file.
        QVERIFY(!QFileInfo::exists(path));
    }

    void killedWriterLeavesEveryWrittenKey() {
        QProcess writer;
        // INI_WRITER is the helper program's path given at build time. It is given the file, a key
        // prefix and a count, and prints a line for each key. Here it runs until killed.
        writer.start(QStringLiteral(INI_WRITER),
                     {m_path, QStringLiteral("k"), QStringLiteral("0")});
        QVERIFY(writer.waitForStarted());
        QByteArray out;
        // Polls the writer's output for up to 60 seconds until at least 40 lines are in.
        QVERIFY(QTest::qWaitFor(
            [&] {
                out += writer.readAllStandardOutput();
                return out.count('\n') >= 40;
            },
            60000));
        // The kill can land at any point of a write, including mid-rewrite.
        writer.kill();
        QVERIFY(writer.waitForFinished());
        out += writer.readAllStandardOutput();

        const QByteArray data = readBytes(m_path);
        // Whatever moment the kill hit, the file must not be torn.
        QVERIFY(parsesAsIni(data));
        const QList<QByteArray> keys = out.split('\n');
        int checked = 0;
        for (const QByteArray& k : keys) {
            if (k.isEmpty()) continue;
            const QString key = QString::fromUtf8(k);
            const QString v = readIni(QStringLiteral("keys"), key, m_path);
            // Each printed key must be readable. Its value starts with the two-character Chinese
            // prefix and ends with the key minus its first character; for k17 that is 17.
            QVERIFY2(v.endsWith(key.mid(1)) && v.startsWith(QStringLiteral("中文")),
                     qPrintable(key));
            ++checked;
        }
        QVERIFY(checked >= 40);

        // The lock the killed writer held does not block the next write.
        FakeDialogs dialogs;
        // The killed writer may have left its lock behind, yet this write must succeed without a
        // notice.
        writeIni(QStringLiteral("after"), QStringLiteral("k"), QStringLiteral("v"), m_path);
        QVERIFY(dialogs.shown.isEmpty());
        QCOMPARE(readIni(QStringLiteral("after"), QStringLiteral("k"), m_path),
                 QStringLiteral("v"));
    }

    // A writer killed between making its lock file and writing its name into
    // it leaves an empty lock: no owner to ask whether it still runs. The
    // next write must not wait for the lock to grow old, nor give up.
    void emptyLockOfKilledWriterIsCleared() {
        // An empty lock file three seconds old, as a writer killed right after creating it would
        // leave.
        const QString lockPath = m_path + QStringLiteral(".lock");
        {
            QFile lock(lockPath);
            QVERIFY(lock.open(QIODevice::WriteOnly));
            // Back-dated so the lock is neither brand new nor old enough to count as stale by age.
            lock.setFileTime(QDateTime::currentDateTime().addSecs(-3),
                             QFileDevice::FileModificationTime);
        }
        FakeDialogs dialogs;
        writeIni(QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v"), m_path);
        QVERIFY(dialogs.shown.isEmpty());
        QCOMPARE(readIni(QStringLiteral("s"), QStringLiteral("k"), m_path), QStringLiteral("v"));
        // The write clears the empty lock and leaves none of its own.
        QVERIFY(!QFileInfo::exists(lockPath));
    }

    // Writers in separate processes race for the lock on a file large enough
    // that every write takes a while; none gives up and no key is lost. On
    // 25 MB the writers queued behind each other wait longer than a fixed
    // limit of a few seconds would allow.
    void concurrentWritersLoseNoKey_data() {
        // Number of writer processes, keys each writer writes, and the file's starting size in
        // megabytes.
        QTest::addColumn<int>("writers");
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("megabytes");
        QTest::newRow("two on 2 MB") << 2 << 30 << 2;
        QTest::newRow("four on 2 MB") << 4 << 20 << 2;
        QTest::newRow("four on 25 MB") << 4 << 8 << 25;
    }
    void concurrentWritersLoseNoKey() {
        QFETCH(int, writers);
        QFETCH(int, keys);
        QFETCH(int, megabytes);
        // 25 MB is 26,214,400 bytes, well inside an int; every write must copy all of it.
        QVERIFY(writeBytes(m_path, largeHistory(megabytes * 1024 * 1024)));
        std::vector<std::unique_ptr<QProcess>> procs;
        for (int w = 0; w < writers; ++w) {
            procs.push_back(std::make_unique<QProcess>());
            // Writers get prefixes a, b, c and d, so their keys never collide.
            procs.back()->start(QStringLiteral(INI_WRITER),
                                {m_path, QString(QChar('a' + w)), QString::number(keys)});
        }
        for (auto& p : procs) {
            // Up to four minutes each, since the writers queue behind each other on a large file.
            QVERIFY(p->waitForFinished(240000));
            QCOMPARE(p->exitCode(), 0); // no write gave up
        }
        for (int w = 0; w < writers; ++w) {
            for (int i = 0; i < keys; ++i) {
                const QString key = QString(QChar('a' + w)) + QString::number(i);
                // Each writer's key i, such as b3, must hold a value ending in 3.
                QVERIFY2(readIni(QStringLiteral("keys"), key, m_path).endsWith(QString::number(i)),
                         qPrintable(key));
            }
        }
        QVERIFY(parsesAsIni(readBytes(m_path)));
        // The section at the very end of the large file must have survived every rewrite.
        QCOMPARE(readIni(QStringLiteral("last.example.com"), QStringLiteral("baidu"), m_path),
                 QStringLiteral("1,2,3"));
    }

    // A writer ahead that lives is waited for however long it takes, here
    // longer than the few seconds writers used to give up after.
    void liveWriterAheadIsWaitedFor() {
        // This process holds the lock, acting as a live writer ahead of the helper.
        QLockFile ahead(m_path + QStringLiteral(".lock"));
        // The lock must be free here, and tryLock(0) does not wait for it.
        QVERIFY(ahead.tryLock(0));
        QProcess writer;
        writer.start(QStringLiteral(INI_WRITER),
                     {m_path, QStringLiteral("k"), QStringLiteral("1")});
        QVERIFY(writer.waitForStarted());
        // After 6.5 seconds the helper must still be waiting, not given up, and must not have
        // written the file.
        QTest::qWait(6500);
        QCOMPARE(writer.state(), QProcess::Running);
        QVERIFY(!QFileInfo::exists(m_path));
        ahead.unlock();
        // Once the lock is released, the waiting writer finishes within 30 seconds and writes its
        // one key, k0.
        QVERIFY(writer.waitForFinished(30000));
        QCOMPARE(writer.exitCode(), 0);
        QVERIFY(readIni(QStringLiteral("keys"), QStringLiteral("k0"), m_path).endsWith(u'0'));
    }

    // Whatever writers killed at any moment leave beside the file (their
    // temporary files, a lock), the next write clears away, and nothing else.
    void nextWriteClearsWhatKilledWritersLeft() {
        // A 4 MB file makes each rewrite take long enough for the kill to land inside it.
        writeBytes(m_path, largeHistory(4 * 1024 * 1024));
        QDir dir(m_dir.path());
        // A temporary file as a writer killed just before putting it in place
        // leaves it, and files of the user's own that look alike.
        writeBytes(dir.filePath(QStringLiteral("config.ini.Ab12Cd.tmp")), "[half");
        // The user's own files include config.ini itself, which mine.mid(1) skips because it
        // already exists.
        const QStringList mine = {QStringLiteral("config.ini"), QStringLiteral("config.ini.backup"),
                                  QStringLiteral("config.ini.bak"),
                                  QStringLiteral("config.ini.old.tmp")};
        for (const QString& name : mine.mid(1))
            writeBytes(dir.filePath(name), "[mine]\r\n");

        // Five attempts, each killing the writer 0, 40, 80, 120 or 160 ms after it first changes
        // the directory.
        for (int attempt = 0; attempt < 5; ++attempt) {
            QProcess writer;
            // Killed at the first sign of its write, a little later each time.
            QFileSystemWatcher watcher({m_dir.path()});
            connect(&watcher, &QFileSystemWatcher::directoryChanged, &writer,
                    [&] { QTimer::singleShot(attempt * 40, &writer, [&] { writer.kill(); }); });
            writer.start(QStringLiteral(INI_WRITER),
                         {m_path, QStringLiteral("k"), QStringLiteral("0")});
            QVERIFY(writer.waitForStarted());
            (void)QTest::qWaitFor([&] { return writer.state() == QProcess::NotRunning; }, 10000);
            // If no directory change led to a kill within 10 seconds, the writer is killed here so
            // no attempt outlives its scope.
            if (writer.state() != QProcess::NotRunning) {
                writer.kill();
                QVERIFY(writer.waitForFinished());
            }
        }

        // One normal write after the killed ones must clear their leftovers without showing a
        // notice.
        FakeDialogs dialogs;
        writeIni(QStringLiteral("after"), QStringLiteral("k"), QStringLiteral("v"), m_path);
        QVERIFY(dialogs.shown.isEmpty());
        // Hidden and system files are included so a lock or temporary file left behind would be
        // seen.
        QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
        names.sort();
        QStringList expected = mine;
        expected.sort();
        // Only config.ini and the user's look-alike files remain; the leftover temporary file is
        // gone.
        QCOMPARE(names, expected);
        QCOMPARE(readIni(QStringLiteral("after"), QStringLiteral("k"), m_path),
                 QStringLiteral("v"));
        QCOMPARE(readIni(QStringLiteral("last.example.com"), QStringLiteral("baidu"), m_path),
                 QStringLiteral("1,2,3"));
        // The file must still be whole after five killed writers.
        QVERIFY(parsesAsIni(readBytes(m_path)));
    }
};

// Runs the slots under a core application without a GUI.
QTEST_GUILESS_MAIN(TestIni)
#include "test_ini.moc"
