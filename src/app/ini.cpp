#include "app/ini.h"

#include "app/dialogs.h"
#include "text/gbk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLockFile>
#include <QSaveFile>

namespace {

// How long a writer waits for another one, and when a lock whose owner is
// still alive counts as abandoned. A write takes milliseconds.
constexpr int LockWaitMs = 5000;
constexpr int StaleLockMs = 10000;

// One line of the file. Lines are kept as their raw bytes so that anything
// the program does not own (comments, foreign sections, bytes that are not
// valid GBK) is written back unchanged.
struct Line {
    enum Kind { Other, Section, Key };
    QByteArray raw;
    Kind kind = Other;
    QString name;     // section or key name, trimmed, decoded
    QByteArray value; // key lines: the raw value, trimmed
};

Line parseLine(const QByteArray& raw) {
    Line l;
    l.raw = raw;
    const QByteArray t = raw.trimmed();
    if (t.isEmpty() || t.startsWith(';') || t.startsWith('#')) return l;
    if (t.startsWith('[')) {
        // Looked for in the decoded text: a GBK trail byte can be "]" (0x5D).
        // The last "]" closes the name, so a name holding "]" reads back whole.
        const QString text = gbk::decode(t);
        const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
        if (close > 0) {
            l.kind = Line::Section;
            l.name = text.mid(1, close - 1).trimmed();
        }
        return l;
    }
    const int eq = t.indexOf('=');
    if (eq <= 0) return l;
    // Everything after the first "=" is the value, so values may hold "=".
    l.kind = Line::Key;
    l.name = gbk::decode(t.left(eq).trimmed());
    l.value = t.mid(eq + 1).trimmed();
    return l;
}

// Reads both LF and CR LF files.
QList<Line> parse(const QByteArray& data) {
    QList<Line> lines;
    if (data.isEmpty()) return lines;
    const QList<QByteArray> raw = data.split('\n');
    for (int i = 0; i < raw.size(); ++i) {
        QByteArray r = raw[i];
        if (r.endsWith('\r')) r.chop(1);
        if (i == raw.size() - 1 && r.isEmpty()) break; // the file's final line break
        lines.append(parseLine(r));
    }
    return lines;
}

// Always written with CR LF, as the settings files have always been.
QByteArray serialize(const QList<Line>& lines) {
    QByteArray out;
    for (const Line& l : lines) {
        out += l.raw;
        out += "\r\n";
    }
    return out;
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index of the first section of that name, or -1. When a file holds the same
// section twice, the first one is the one read and written.
int findSection(const QList<Line>& lines, const QString& section) {
    for (int i = 0; i < lines.size(); ++i)
        if (lines[i].kind == Line::Section && sameName(lines[i].name, section)) return i;
    return -1;
}

// One past the last line of the section whose header is at index header.
int sectionEnd(const QList<Line>& lines, int header) {
    int i = header + 1;
    while (i < lines.size() && lines[i].kind != Line::Section)
        ++i;
    return i;
}

// Stored values may be quoted; the quotes are not part of the value.
QByteArray unquote(const QByteArray& v) {
    if (v.size() >= 2 && v.startsWith('"') && v.endsWith('"')) return v.mid(1, v.size() - 2);
    return v;
}

// The longest prefix of at most cap GBK bytes that does not end inside a
// double-byte character: a cut that would split one drops the whole character.
QByteArray cutGbk(const QByteArray& bytes, int cap) {
    if (bytes.size() <= cap) return bytes;
    int i = 0;
    while (i < cap) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const int width = (b >= 0x81 && b <= 0xFE && i + 1 < bytes.size()) ? 2 : 1;
        if (i + width > cap) break;
        i += width;
    }
    return bytes.left(i);
}

// A line break inside a name or value would turn into lines of its own and
// could forge sections or keys; it is stored as a blank.
QByteArray singleLine(const QString& text) {
    QByteArray b = gbk::encode(text);
    b.replace('\r', ' ');
    b.replace('\n', ' ');
    return b;
}

void notifyFailedWrite(const QString& path) {
    dialogs::Message m;
    m.text = QStringLiteral("无法保存设置文件：") + QDir::toNativeSeparators(path);
    m.caption = QString();
    m.icon = dialogs::Icon::Information;
    m.buttons = dialogs::Buttons::Ok;
    m.timeoutMs = 5000;
    m.applicationModal = false;
    dialogs::show(m);
}

// A settings file someone made read-only (or unreadable) is given back to
// its owner before it is rewritten.
void makeWritable(const QString& path) {
    const QFile::Permissions p = QFile::permissions(path);
    const QFile::Permissions need = QFile::ReadOwner | QFile::WriteOwner;
    if ((p & need) != need) QFile::setPermissions(path, p | need);
}

// Applies the change to the lines; false when nothing changed.
bool applyWrite(QList<Line>& lines, const QString& section, const QString& key,
                const QString& value) {
    const int header = findSection(lines, section);
    if (key.isNull()) {
        // Every copy of the section goes, or a later duplicate would surface.
        bool changed = false;
        for (int h = header; h >= 0; h = findSection(lines, section)) {
            lines.erase(lines.begin() + h, lines.begin() + sectionEnd(lines, h));
            changed = true;
        }
        return changed;
    }
    if (value.isNull()) {
        if (header < 0) return false;
        bool changed = false;
        for (int i = sectionEnd(lines, header) - 1; i > header; --i) {
            if (lines[i].kind == Line::Key && sameName(lines[i].name, key)) {
                lines.removeAt(i);
                changed = true;
            }
        }
        return changed;
    }

    const QByteArray v = singleLine(value);
    if (header < 0) {
        lines.append(parseLine('[' + singleLine(section) + ']'));
        lines.append(parseLine(singleLine(key) + '=' + v));
        return true;
    }
    const int end = sectionEnd(lines, header);
    int lastKey = header;
    for (int i = header + 1; i < end; ++i) {
        if (lines[i].kind != Line::Key) continue;
        if (sameName(lines[i].name, key)) {
            // The key keeps the spelling it already has in the file.
            const QByteArray t = lines[i].raw.trimmed();
            lines[i] = parseLine(t.left(t.indexOf('=')).trimmed() + '=' + v);
            return true;
        }
        lastKey = i;
    }
    lines.insert(lastKey + 1, parseLine(singleLine(key) + '=' + v));
    return true;
}

} // namespace

QString readIni(const QString& section, const QString& key, const QString& path) {
    // Always a non-null text: a caller that writes a read value back must not
    // delete the key by accident.
    const QString empty = QStringLiteral("");
    if (section.isNull() || key.isNull()) return empty;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return empty;
    const QList<Line> lines = parse(f.readAll());
    const int header = findSection(lines, section);
    if (header < 0) return empty;
    const int end = sectionEnd(lines, header);
    for (int i = header + 1; i < end; ++i) {
        if (lines[i].kind == Line::Key && sameName(lines[i].name, key)) {
            const QString v = gbk::decode(cutGbk(unquote(lines[i].value), IniReadCap));
            return v.isNull() ? empty : v;
        }
    }
    return empty;
}

void writeIni(const QString& section, const QString& key, const QString& value,
              const QString& path) {
    if (section.isNull()) return;

    QLockFile lock(path + QStringLiteral(".lock"));
    lock.setStaleLockTime(StaleLockMs);
    if (!lock.tryLock(LockWaitMs)) {
        notifyFailedWrite(path);
        return;
    }

    QList<Line> lines;
    const bool exists = QFileInfo::exists(path);
    if (exists) {
        makeWritable(path);
        QFile in(path);
        // Never replace a file whose keys could not be read: they would be lost.
        if (!in.open(QIODevice::ReadOnly)) {
            notifyFailedWrite(path);
            return;
        }
        lines = parse(in.readAll());
    }

    if (!applyWrite(lines, section, key, value)) return;

    // The new content goes to a sibling temporary file that then replaces the
    // file in one step: a crash leaves either the old or the new file.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly)) {
        notifyFailedWrite(path);
        return;
    }
    const QByteArray data = serialize(lines);
    if (out.write(data) != data.size() || !out.commit()) notifyFailedWrite(path);
}
