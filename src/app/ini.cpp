#include "app/ini.h"

#include "app/dialogs.h"
#include "text/gbk.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QLockFile>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QThread>

#include <cstdio>
#include <cstring>

#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace {

// How long a writer waits for another one, and when a lock whose owner is
// still alive counts as abandoned. A write takes milliseconds. The lock is
// tried again at short, even intervals: with growing pauses a writer that has
// waited longest tries least often and loses its turn to newcomers.
constexpr int LockWaitMs = 5000;
constexpr int LockRetryMs = 5;
constexpr int StaleLockMs = 10000;

// The temporary file a write goes to before it replaces the file. Its name
// ends in ".tmp" so that one a killed writer left behind is recognised.
const char* const TempSuffix = ".XXXXXX.tmp";

// One line of the file. Lines are kept as their raw bytes so that anything
// the program does not own (comments, foreign sections, bytes that are not
// valid GBK) is written back unchanged.
struct Line {
    enum Kind { Other, Section, Key };
    QByteArray raw;
    Kind kind = Other;
    QString name;     // section name, trimmed, decoded
    QByteArray key;   // key lines: the name, trimmed, as stored (decoded on demand)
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
    l.key = t.left(eq).trimmed();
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

// Key names are decoded only in the section a write touches: a file grown by
// use holds many thousands of keys.
bool isKey(const Line& line, const QString& key) {
    return sameName(gbk::decode(line.key.constData(), line.key.size()), key);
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
            if (lines[i].kind == Line::Key && isKey(lines[i], key)) {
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
        if (isKey(lines[i], key)) {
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

// A writer that finds the lock taken leaves a ticket beside it,
// "<lock>.wait-<arrival ms>-<pid>", until it has the lock or gives up. Whoever
// gets the lock while an earlier-arrived writer is still waiting hands it on,
// so the writer that has waited longest goes next and a newcomer (or the
// writer that just finished) cannot take its turn again and again.
struct Ticket {
    qint64 arrival = 0;
    qint64 pid = 0;
    bool before(const Ticket& o) const {
        return arrival < o.arrival || (arrival == o.arrival && pid < o.pid);
    }
};

QString ticketPrefix(const QString& lockPath) {
    return QFileInfo(lockPath).fileName() + QStringLiteral(".wait-");
}

// Whether a live writer that arrived before me is waiting. Tickets of writers
// that died, or that waited far longer than anyone may, are removed.
bool earlierWriterWaits(const QString& lockPath, const Ticket& me) {
    const QFileInfo info(lockPath);
    const QDir dir = info.absoluteDir();
    const QString prefix = ticketPrefix(lockPath);
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const QStringList names =
        dir.entryList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    bool waits = false;
    for (const QString& name : names) {
        const QStringList parts = name.mid(prefix.size()).split(QLatin1Char('-'));
        Ticket other;
        bool okA = false;
        bool okP = false;
        other.arrival = parts.value(0).toLongLong(&okA);
        other.pid = parts.value(1).toLongLong(&okP);
        if (!okA || !okP || parts.size() != 2) continue;
        if (other.pid == me.pid) continue;
        const bool dead = other.pid <= 0 || (::kill(pid_t(other.pid), 0) != 0 && errno == ESRCH);
        if (dead || now - other.arrival > 2 * LockWaitMs) {
            QFile::remove(dir.filePath(name));
            continue;
        }
        if (other.before(me)) waits = true;
    }
    return waits;
}

// A lock file that names no owner was left by a writer that died between
// making it and writing its name into it, which takes a moment at most.
// QLockFile would give such a lock up only once it is older than the stale
// time, longer than a writer waits: it is taken away here once it is older
// than this, one remover at a time and looked at again under that guard, as
// QLockFile does with the locks it finds stale.
constexpr int OwnerlessLockMs = 1000;

bool ownerlessAndOld(QLockFile& lock, const QString& lockPath) {
    qint64 pid = 0;
    QString host, app;
    if (lock.getLockInfo(&pid, &host, &app)) return false;
    const QFileInfo info(lockPath);
    return info.exists() &&
           info.lastModified().msecsTo(QDateTime::currentDateTime()) >= OwnerlessLockMs;
}

bool clearOwnerlessLock(QLockFile& lock, const QString& lockPath) {
    if (!ownerlessAndOld(lock, lockPath)) return false;
    QLockFile guard(lockPath + QStringLiteral(".rmlock"));
    if (!guard.tryLock(0)) return false;
    return ownerlessAndOld(lock, lockPath) && QFile::remove(lockPath);
}

// Waits for other writers, trying again every few milliseconds up to the
// limit, in order of arrival. A lock that cannot be made at all (no such
// directory, no permission) fails at once.
bool acquire(QLockFile& lock, const QString& lockPath) {
    const QDeadlineTimer deadline(LockWaitMs);
    const Ticket me{QDateTime::currentMSecsSinceEpoch(), qint64(::getpid())};
    QString ticket; // the file, once I wait
    auto done = [&](bool result) {
        if (!ticket.isEmpty()) QFile::remove(ticket);
        return result;
    };
    for (;;) {
        if (lock.tryLock(0)) {
            if (!earlierWriterWaits(lockPath, me)) return done(true);
            lock.unlock(); // not my turn yet
        } else if (lock.error() != QLockFile::LockFailedError) {
            return done(false);
        } else if (clearOwnerlessLock(lock, lockPath)) {
            continue;
        }
        if (ticket.isEmpty()) {
            ticket = QFileInfo(lockPath).absoluteDir().filePath(
                ticketPrefix(lockPath) +
                QStringLiteral("%1-%2").arg(me.arrival, 16, 10, QLatin1Char('0')).arg(me.pid));
            QFile f(ticket);
            if (!f.open(QIODevice::WriteOnly)) ticket.clear();
        }
        if (deadline.hasExpired()) return done(false);
        QThread::msleep(LockRetryMs);
    }
}

// Temporary files of writers that were killed before they could replace the
// file. Called under the lock, when no other writer is running.
void removeStaleTemporaries(const QString& path) {
    const QFileInfo info(path);
    const QString prefix = info.fileName() + QLatin1Char('.');
    static const QRegularExpression tail(QStringLiteral("^[A-Za-z0-9]{6}\\.tmp$"));
    const QDir dir = info.absoluteDir();
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        if (name.startsWith(prefix) && tail.match(QStringView(name).mid(prefix.size())).hasMatch())
            QFile::remove(dir.filePath(name));
    }
}

} // namespace

namespace {

// A stored value as it reads: unquoted, cut to the read cap, decoded; never
// null, so that a caller that writes a read value back does not delete the
// key by accident.
QString readValue(const QByteArray& raw) {
    const QByteArray stored = cutGbk(unquote(raw), IniReadCap);
    const QString v = gbk::decode(stored.constData(), stored.size());
    return v.isNull() ? QStringLiteral("") : v;
}

// A key's value in parsed lines, as readIni reads it from the file.
QString valueIn(const QList<Line>& lines, const QString& section, const QString& key) {
    const int header = findSection(lines, section);
    if (header < 0) return QStringLiteral("");
    for (int i = header + 1; i < sectionEnd(lines, header); ++i) {
        const Line& l = lines[i];
        if (l.kind == Line::Key && isKey(l, key)) return readValue(l.value);
    }
    return QStringLiteral("");
}

} // namespace

QString readIni(const QString& section, const QString& key, const QString& path) {
    // Always a non-null text: a caller that writes a read value back must not
    // delete the key by accident.
    const QString empty = QStringLiteral("");
    if (section.isNull() || key.isNull()) return empty;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return empty;

    // The file is scanned line by line where it lies: only section headers and
    // the keys of the section asked for are decoded, so a large history costs
    // one pass over its bytes. Same reading as parse(): the first section of
    // the name, the first key of the name in it.
    QByteArray copy;
    const qint64 size = f.size();
    const char* data = nullptr;
    if (size > 0) {
        if (uchar* mapped = f.map(0, size)) {
            data = reinterpret_cast<const char*>(mapped);
        } else {
            copy = f.readAll();
            data = copy.constData();
        }
    }
    const char* const end = data + (data ? (copy.isNull() ? size : copy.size()) : 0);
    bool inSection = false;
    bool sectionSeen = false;
    for (const char* p = data; p && p < end;) {
        const char* nl = static_cast<const char*>(std::memchr(p, '\n', size_t(end - p)));
        const char* lineEnd = nl ? nl : end;
        const char* next = nl ? nl + 1 : end;
        // Trimmed as QByteArray::trimmed does.
        const char* b = p;
        const char* e = lineEnd;
        auto blank = [](char c) {
            return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
        };
        while (b < e && blank(*b))
            ++b;
        while (e > b && blank(e[-1]))
            --e;
        p = next;
        if (b == e || *b == ';' || *b == '#') continue;
        if (*b == '[') {
            const Line l = parseLine(QByteArray::fromRawData(b, e - b));
            if (l.kind != Line::Section) continue; // neither a header nor a key
            if (sectionSeen) break;                // the first section of the name has ended
            inSection = sameName(l.name, section);
            sectionSeen = inSection;
            continue;
        }
        if (!inSection) continue;
        const char* eq = static_cast<const char*>(std::memchr(b, '=', size_t(e - b)));
        if (!eq || eq == b) continue;
        const char* ke = eq;
        while (ke > b && blank(ke[-1]))
            --ke;
        if (!sameName(gbk::decode(b, ke - b), key)) continue;
        const char* vb = eq + 1;
        while (vb < e && blank(*vb))
            ++vb;
        return readValue(QByteArray::fromRawData(vb, e - vb));
    }
    return empty;
}

// The file rewritten with change applied to its lines (false: nothing
// changed, nothing written), under the lock and through a temporary file.
static void rewriteIni(const QString& path, const std::function<bool(QList<Line>&)>& change) {
    // The file a link points to is the one rewritten; the link stays.
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;

    const QString lockPath = path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    lock.setStaleLockTime(StaleLockMs);
    if (!acquire(lock, lockPath)) {
        notifyFailedWrite(path);
        return;
    }
    removeStaleTemporaries(target);

    QList<Line> lines;
    const bool exists = QFileInfo::exists(target);
    if (exists) {
        makeWritable(target);
        QFile in(target);
        // Never replace a file whose keys could not be read: they would be lost.
        if (!in.open(QIODevice::ReadOnly)) {
            notifyFailedWrite(path);
            return;
        }
        lines = parse(in.readAll());
    }

    if (!change(lines)) return;

    // The new content goes to a sibling temporary file that then replaces the
    // file in one step: a crash leaves either the old or the new file (and a
    // temporary file that the next write removes).
    QTemporaryFile out(target + QLatin1String(TempSuffix));
    if (!out.open()) {
        notifyFailedWrite(path);
        return;
    }
    const QByteArray data = serialize(lines);
    const QFile::Permissions keep = exists ? QFile::permissions(target)
                                           : QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ReadUser | QFile::WriteUser |
                                                 QFile::ReadGroup | QFile::ReadOther;
    if (out.write(data) != data.size() || !out.flush() || ::fsync(out.handle()) != 0 ||
        !out.setPermissions(keep)) {
        notifyFailedWrite(path);
        return;
    }
    out.close();
    if (std::rename(QFile::encodeName(out.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        notifyFailedWrite(path);
        return;
    }
    out.setAutoRemove(false);
}

void writeIni(const QString& section, const QString& key, const QString& value,
              const QString& path) {
    if (section.isNull()) return;
    rewriteIni(path, [&](QList<Line>& lines) { return applyWrite(lines, section, key, value); });
}

void editIni(const QList<IniEdit>& edits, const QString& path) {
    QList<const IniEdit*> valid;
    for (const IniEdit& e : edits)
        if (!e.section.isNull() && !e.key.isNull() && e.update) valid.append(&e);
    if (valid.isEmpty()) return;
    rewriteIni(path, [&](QList<Line>& lines) {
        bool changed = false;
        for (const IniEdit* e : valid)
            changed |= applyWrite(lines, e->section, e->key,
                                  e->update(valueIn(lines, e->section, e->key)));
        return changed;
    });
}
