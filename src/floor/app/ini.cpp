#include "app/ini.h"

#include "app/dialogs.h"
#include "text/gbk.h"

#include <QByteArrayView>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The lock is tried again at short, even intervals; the tickets beside it
// (acquire()) keep the order of arrival, so trying often costs no one a turn.
constexpr int LockRetryMs = 5;
// How long one writer may keep the lock before those behind it give up: far
// longer than a rewrite takes even on a slow disk (about a second for 50 MB
// here), so that only a writer that hangs is given up on.
constexpr qint64 HoldBaseMs = 10000;
constexpr qint64 HoldMsPerMiB = 2000;
// A waiting writer touches its ticket this often; a ticket left untouched for
// longer than the stale time belongs to a writer that is gone or stopped.
constexpr qint64 TicketBeatMs = 1000;
constexpr qint64 TicketStaleMs = 5000;

// The temporary file a write goes to before it replaces the file. Its name
// ends in ".tmp" so that one a killed writer left behind is recognised.
const char* const TempSuffix = ".XXXXXX.tmp";

// Reads and writes go through buffers of this size.
constexpr qsizetype ChunkSize = 256 * 1024;

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Trimmed as QByteArray::trimmed does.
QByteArrayView trimmed(QByteArrayView v) {
    qsizetype b = 0;
    qsizetype e = v.size();
    while (b < e && isBlank(v[b]))
        ++b;
    while (e > b && isBlank(v[e - 1]))
        --e;
    return v.sliced(b, e - b);
}

QString decode(QByteArrayView v) {
    return gbk::decode(v.data(), v.size());
}

bool sameName(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// One line of the file, as the store reads it. Lines are copied as their raw
// bytes, so anything the program does not own (comments, foreign sections,
// bytes that are not valid GBK) is written back unchanged; only section
// headers and the keys of sections a call touches are decoded.
struct Line {
    enum Kind { Other, Section, Key };
    Kind kind = Other;
    QByteArrayView text;  // the line without blanks around it
    QString section;      // section lines: the name, trimmed, decoded
    QByteArrayView key;   // key lines: the name, trimmed, as stored
    QByteArrayView value; // key lines: the raw value, trimmed
};

Line classify(QByteArrayView raw) {
    Line l;
    l.text = trimmed(raw);
    const QByteArrayView t = l.text;
    if (t.isEmpty() || t[0] == ';' || t[0] == '#') return l;
    if (t[0] == '[') {
        // Looked for in the decoded text: a GBK trail byte can be "]" (0x5D).
        // The last "]" closes the name, so a name holding "]" reads back whole.
        const QString text = decode(t);
        const qsizetype close = text.lastIndexOf(QLatin1Char(']'));
        if (close > 0) {
            l.kind = Line::Section;
            l.section = text.mid(1, close - 1).trimmed();
        }
        return l;
    }
    const qsizetype eq = t.indexOf('=');
    if (eq <= 0) return l;
    // Everything after the first "=" is the value, so values may hold "=".
    l.kind = Line::Key;
    l.key = trimmed(t.first(eq));
    l.value = trimmed(t.sliced(eq + 1));
    return l;
}

// A line break inside a name or value would turn into lines of its own and
// could forge sections or keys; it is stored as a blank.
QByteArray singleLine(const QString& text) {
    QByteArray b = gbk::encode(text);
    b.replace('\r', ' ');
    b.replace('\n', ' ');
    return b;
}

// The name a section header written for section reads back as, and the name
// a key line written for key reads back as: what reads and writes look for.
QString storedSection(const QString& section) {
    return classify('[' + singleLine(section) + ']').section;
}
QString storedKey(const QString& key) {
    return decode(trimmed(singleLine(key)));
}

// Stored values may be quoted; the quotes are not part of the value.
QByteArrayView unquote(QByteArrayView v) {
    if (v.size() >= 2 && v.front() == '"' && v.back() == '"') return v.sliced(1, v.size() - 2);
    return v;
}

// The longest prefix of at most cap GBK bytes that does not end inside a
// double-byte character: a cut that would split one drops the whole character.
QByteArrayView cutGbk(QByteArrayView bytes, qsizetype cap) {
    if (bytes.size() <= cap) return bytes;
    qsizetype i = 0;
    while (i < cap) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        const qsizetype width = (b >= 0x81 && b <= 0xFE && i + 1 < bytes.size()) ? 2 : 1;
        if (i + width > cap) break;
        i += width;
    }
    return bytes.first(i);
}

// A stored value as it reads: unquoted, cut to the read cap, decoded; never
// null, so that a caller that writes a read value back does not delete the
// key by accident.
QString readValue(QByteArrayView raw) {
    const QString v = decode(cutGbk(unquote(raw), IniReadCap));
    return v.isNull() ? QStringLiteral("") : v;
}

// The file's lines one after the other, through a buffer that holds a chunk
// and the line being read: a file of any size costs the longest line.
class LineReader {
public:
    explicit LineReader(QFile* file) : m_file(file) { m_buffer.resize(ChunkSize); }

    // The next line without its line break (LF or CR LF) and its number from
    // 0; false at the end of the file or when reading failed (failed()).
    bool next(QByteArrayView* line) {
        for (;;) {
            const char* start = m_buffer.constData() + m_pos;
            if (const void* nl = std::memchr(start, '\n', size_t(m_end - m_pos))) {
                const qsizetype length = static_cast<const char*>(nl) - start;
                m_pos += length + 1;
                *line = withoutCr(QByteArrayView(start, length));
                ++m_number;
                return true;
            }
            if (m_eof) {
                // The last line has no line break; a lone CR after the last
                // line break is not a line.
                const QByteArrayView rest = withoutCr(QByteArrayView(start, m_end - m_pos));
                m_pos = m_end;
                if (rest.isEmpty()) return false;
                *line = rest;
                ++m_number;
                return true;
            }
            fill();
        }
    }
    qint64 number() const { return m_number - 1; }
    bool failed() const { return m_failed; }

private:
    static QByteArrayView withoutCr(QByteArrayView v) {
        return !v.isEmpty() && v.back() == '\r' ? v.chopped(1) : v;
    }

    void fill() {
        const qsizetype rest = m_end - m_pos;
        if (m_pos > 0) {
            std::memmove(m_buffer.data(), m_buffer.constData() + m_pos, size_t(rest));
            m_pos = 0;
            m_end = rest;
        }
        if (m_end == m_buffer.size()) m_buffer.resize(m_buffer.size() * 2); // a long line
        const qint64 n = m_file->read(m_buffer.data() + m_end, m_buffer.size() - m_end);
        if (n <= 0) {
            m_eof = true;
            m_failed = n < 0;
            return;
        }
        m_end += n;
    }

    QFile* m_file;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
    qsizetype m_end = 0;
    qint64 m_number = 0;
    bool m_eof = false;
    bool m_failed = false;
};

// Lines collected for the temporary file and written a chunk at a time.
class LineWriter {
public:
    explicit LineWriter(QFile* file) : m_file(file) { m_buffer.reserve(ChunkSize); }

    // Always written with CR LF, as the settings files have always been.
    void line(QByteArrayView a, QByteArrayView b = {}, QByteArrayView c = {}) {
        m_buffer.append(a).append(b).append(c).append("\r\n", 2);
        if (m_buffer.size() >= ChunkSize) flush();
    }
    // False when anything could not be written.
    bool flush() {
        if (!m_buffer.isEmpty() && m_file->write(m_buffer) != m_buffer.size()) m_ok = false;
        m_buffer.clear();
        return m_ok;
    }

private:
    QFile* m_file;
    QByteArray m_buffer;
    bool m_ok = true;
};

// What a rewrite does to one key, in the first section of its name.
struct KeyPlan {
    QString name;        // as stored
    QByteArray spelling; // the name of a line the batch adds
    // Found by the scan of the file:
    bool found = false;
    QString stored; // its value, as readIni reads it
    qint64 lastLine = -1;
    // Decided by the edits, in order:
    bool dropLines = false;    // every line of the key in the section goes
    bool replaceFirst = false; // its first line gets value
    qint64 added = -1;         // a line of its own, the how-manieth the section gains
    QByteArray value;
    QString current; // as the next edit of the batch reads it
    bool replaced = false;
};

struct SectionPlan {
    QString name;      // as stored
    QByteArray header; // the header line, when the batch adds the section
    QList<KeyPlan> keys;
    bool found = false; // its first header in the file
    qint64 headerLine = -1;
    qint64 lastOtherKey = -1; // the last line of a key no edit touches
    qint64 created = -1;      // the how-manieth section the batch adds
    qint64 anchor = -1;       // added keys go after this line
    bool entered = false;
    qint64 addedOrder = 0; // keys added so far, for their order
    int addedCount = 0;    // keys the section gains in the end
    int addedWritten = 0;
};

// A whole rewrite: either a section deleted with every copy of it, or edits of
// keys in the first section of their names.
struct Plan {
    std::optional<QString> dropSection; // as stored
    bool sectionSeen = false;
    QList<SectionPlan> sections;
    qint64 createdCount = 0;

    SectionPlan* section(const QString& storedName) {
        for (SectionPlan& s : sections)
            if (sameName(s.name, storedName)) return &s;
        return nullptr;
    }
    static KeyPlan* key(SectionPlan* s, const QString& storedName) {
        for (KeyPlan& k : s->keys)
            if (sameName(k.name, storedName)) return &k;
        return nullptr;
    }
    // The plan of the first section of this name, once per header met: the
    // first header of a name enters it, later copies are someone else's.
    SectionPlan* enter(const QString& name) {
        SectionPlan* s = section(name);
        if (!s || s->entered) return nullptr;
        s->entered = true;
        return s;
    }
};

// Pass one: where the sections and keys the plan touches are, and what the
// keys hold.
bool scan(QFile* file, Plan* plan) {
    LineReader reader(file);
    QByteArrayView raw;
    SectionPlan* current = nullptr;
    while (reader.next(&raw)) {
        const Line l = classify(raw);
        if (l.kind == Line::Section) {
            if (plan->dropSection && sameName(l.section, *plan->dropSection))
                plan->sectionSeen = true;
            current = plan->enter(l.section);
            if (current) {
                current->found = true;
                current->headerLine = reader.number();
            }
            continue;
        }
        if (l.kind != Line::Key || !current) continue;
        KeyPlan* k = Plan::key(current, decode(l.key));
        if (!k) {
            current->lastOtherKey = reader.number();
            continue;
        }
        if (!k->found) {
            k->found = true;
            k->stored = readValue(l.value);
        }
        k->lastLine = reader.number();
    }
    for (SectionPlan& s : plan->sections)
        s.entered = false;
    return !reader.failed();
}

// The edits applied to the plan in order, each reading what the ones before
// it left; false when nothing changes.
bool applyEdits(const QList<const IniEdit*>& edits, Plan* plan) {
    for (SectionPlan& s : plan->sections)
        for (KeyPlan& k : s.keys)
            k.current = k.found ? k.stored : QStringLiteral("");
    bool changed = false;
    for (const IniEdit* e : edits) {
        SectionPlan* s = plan->section(storedSection(e->section));
        KeyPlan* k = Plan::key(s, storedKey(e->key));
        const QString value = e->update(k->current);
        if (value.isNull()) {
            changed |= (k->found && !k->dropLines) || k->added >= 0;
            k->dropLines = k->found;
            k->replaceFirst = false;
            if (k->added >= 0) --s->addedCount;
            k->added = -1;
            k->current = QStringLiteral("");
            continue;
        }
        changed = true;
        k->value = singleLine(value);
        if (k->found && !k->dropLines) {
            k->replaceFirst = true;
        } else if (k->added < 0) {
            k->added = s->addedOrder++;
            ++s->addedCount;
            k->spelling = singleLine(e->key);
            if (!s->found && s->created < 0) {
                s->created = plan->createdCount++;
                s->header = '[' + singleLine(e->section) + ']';
            }
        }
        // As the key's line reads back: blanks around the value go.
        k->current = readValue(trimmed(k->value));
    }
    for (SectionPlan& s : plan->sections) {
        s.anchor = s.lastOtherKey;
        for (const KeyPlan& k : s.keys)
            if (k.found && !k.dropLines) s.anchor = std::max(s.anchor, k.lastLine);
        if (s.anchor < 0) s.anchor = s.headerLine;
    }
    return changed;
}

// The keys a section gains, in the order the batch added them.
void writeAdded(const SectionPlan& s, LineWriter* out) {
    QList<const KeyPlan*> added;
    for (const KeyPlan& k : s.keys)
        if (k.added >= 0) added.append(&k);
    std::sort(added.begin(), added.end(),
              [](const KeyPlan* a, const KeyPlan* b) { return a->added < b->added; });
    for (const KeyPlan* k : added)
        out->line(k->spelling, "=", k->value);
}

// Pass two: the file copied line by line with the plan carried out. False
// when reading failed, or when the file no longer matched the scan.
bool copyWithPlan(QFile* in, Plan* plan, LineWriter* out) {
    if (in) {
        LineReader reader(in);
        QByteArrayView raw;
        SectionPlan* current = nullptr;
        bool dropping = false;
        while (reader.next(&raw)) {
            const Line l = classify(raw);
            if (l.kind == Line::Section) {
                dropping = plan->dropSection && sameName(l.section, *plan->dropSection);
                current = dropping ? nullptr : plan->enter(l.section);
            }
            if (dropping) continue;
            KeyPlan* k =
                current && l.kind == Line::Key ? Plan::key(current, decode(l.key)) : nullptr;
            if (!k) {
                out->line(raw);
            } else if (k->dropLines) {
                // gone
            } else if (k->replaceFirst && !k->replaced) {
                // The key keeps the spelling it already has in the file.
                out->line(l.key, "=", k->value);
                k->replaced = true;
            } else {
                out->line(raw);
            }
            if (current && reader.number() == current->anchor) {
                writeAdded(*current, out);
                current->addedWritten = current->addedCount;
            }
        }
        if (reader.failed()) return false;
    }
    QList<const SectionPlan*> created;
    for (const SectionPlan& s : plan->sections) {
        if (s.created >= 0) {
            created.append(&s);
        } else if (s.addedWritten != s.addedCount) {
            return false; // the section moved since the scan
        }
    }
    std::sort(created.begin(), created.end(),
              [](const SectionPlan* a, const SectionPlan* b) { return a->created < b->created; });
    for (const SectionPlan* s : created) {
        out->line(s->header);
        writeAdded(*s, out);
    }
    return true;
}

// ---- Failures -------------------------------------------------------------

QMutex g_failureMutex;
QSet<QString> g_failing; // files whose last write failed
IniFailureLog* g_log = nullptr;

void noteSuccess(const QString& path) {
    const QMutexLocker locker(&g_failureMutex);
    g_failing.remove(path);
}

void report(const QString& path, const QString& reason) {
    IniFailure f{path, reason, false};
    IniFailureLog* log = nullptr;
    {
        const QMutexLocker locker(&g_failureMutex);
        f.repeated = g_failing.contains(path);
        g_failing.insert(path);
        log = g_log;
    }
    if (log) {
        log->add(f);
        return;
    }
    if (f.repeated) return;
    dialogs::Message m;
    m.text = f.message();
    m.caption = QString();
    m.icon = dialogs::Icon::Information;
    m.buttons = dialogs::Buttons::Ok;
    m.timeoutMs = 5000;
    m.applicationModal = false;
    dialogs::show(m);
}

// ---- The lock ---------------------------------------------------------------

// Whether the user lets this process write the file: the write permission
// that applies to it, as opening the file would judge it. Root may write any
// file, so for root a file with no write permission for anyone counts as
// made read-only, and is respected as well.
bool userAllowsWriting(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) return false;
    if (::geteuid() == 0) return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::faccessat(AT_FDCWD, native.constData(), W_OK, AT_EACCESS) == 0;
}

// A writer that finds the lock taken leaves a ticket beside it,
// "<lock>.wait-<arrival ms>-<pid>", until it has the lock or gives up, and
// touches it while it waits. Whoever gets the lock while an earlier-arrived
// writer is still waiting hands it on, so the writer that has waited longest
// goes next and a newcomer (or the writer that just finished) cannot take its
// turn again and again.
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

// Opening a ticket for writing makes it again if someone took it for stale,
// and sets its time either way.
void touch(const QString& path) {
    QFile f(path);
    (void)f.open(QIODevice::WriteOnly);
}

// Whether a live writer that arrived before me is waiting. Tickets of writers
// that died, or that stopped touching them, are removed.
bool earlierWriterWaits(const QString& lockPath, const Ticket& me) {
    const QDir dir = QFileInfo(lockPath).absoluteDir();
    const QString prefix = ticketPrefix(lockPath);
    const QDateTime now = QDateTime::currentDateTime();
    const QFileInfoList tickets =
        dir.entryInfoList({prefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden);
    bool waits = false;
    for (const QFileInfo& t : tickets) {
        const QStringList parts = t.fileName().mid(prefix.size()).split(QLatin1Char('-'));
        Ticket other;
        bool okA = false;
        bool okP = false;
        other.arrival = parts.value(0).toLongLong(&okA);
        other.pid = parts.value(1).toLongLong(&okP);
        if (!okA || !okP || parts.size() != 2) continue;
        if (other.pid == me.pid) continue;
        const bool dead = other.pid <= 0 || (::kill(pid_t(other.pid), 0) != 0 && errno == ESRCH);
        if (dead || t.lastModified().msecsTo(now) > TicketStaleMs) {
            QFile::remove(t.absoluteFilePath());
            continue;
        }
        if (other.before(me)) waits = true;
    }
    return waits;
}

// A lock file that names no owner was left by a writer that died between
// making it and writing its name into it, which takes a moment at most.
// QLockFile would never give such a lock up (it is not stale by age here): it
// is taken away once it is older than this, one remover at a time and looked
// at again under that guard, as QLockFile does with the locks it finds stale.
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

// Which lock file stands, so that a waiter sees when the writer ahead of it
// has finished and the next one has begun: each holder makes the file anew.
struct LockIdentity {
    bool exists = false;
    ino_t inode = 0;
    qint64 modified = 0;
    bool operator==(const LockIdentity&) const = default;
};

LockIdentity lockIdentity(const QString& lockPath) {
    struct stat st {};
    if (::stat(QFile::encodeName(lockPath).constData(), &st) != 0) return {};
    return {true, st.st_ino, qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

enum class Acquired { Yes, CannotLock, GaveUp };

// Waits for the writers ahead, in order of arrival, as long as the one
// holding the lock lives and has not held it for longer than a rewrite of a
// file of this size can take. A lock that cannot be made at all (no such
// directory, no permission) fails at once.
Acquired acquire(QLockFile& lock, const QString& lockPath, qint64 fileSize) {
    const qint64 holdLimitMs = HoldBaseMs + HoldMsPerMiB * (fileSize >> 20);
    const Ticket me{QDateTime::currentMSecsSinceEpoch(), qint64(::getpid())};
    QString ticket; // the file, once I wait
    QElapsedTimer sinceTouch;
    LockIdentity holder;
    QElapsedTimer held;
    held.start();
    auto done = [&](Acquired result) {
        if (!ticket.isEmpty()) QFile::remove(ticket);
        return result;
    };
    for (;;) {
        if (lock.tryLock(0)) {
            if (!earlierWriterWaits(lockPath, me)) return done(Acquired::Yes);
            lock.unlock(); // not my turn yet
        } else if (lock.error() != QLockFile::LockFailedError) {
            return done(Acquired::CannotLock);
        } else if (clearOwnerlessLock(lock, lockPath)) {
            continue;
        }
        if (ticket.isEmpty()) {
            ticket = QFileInfo(lockPath).absoluteDir().filePath(
                ticketPrefix(lockPath) +
                QStringLiteral("%1-%2").arg(me.arrival, 16, 10, QLatin1Char('0')).arg(me.pid));
            touch(ticket);
            sinceTouch.start();
        } else if (sinceTouch.hasExpired(TicketBeatMs)) {
            touch(ticket);
            sinceTouch.restart();
        }
        const LockIdentity now = lockIdentity(lockPath);
        if (!(now == holder)) {
            holder = now;
            held.restart();
        } else if (held.hasExpired(holdLimitMs)) {
            return done(Acquired::GaveUp);
        }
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

const QString CannotWriteDirectory = QStringLiteral("无法在它所在的目录中写入");

// The rewrite itself, under the lock; the reason when it fails.
std::optional<QString> rewriteLocked(const QString& target, Plan* plan,
                                     const QList<const IniEdit*>& edits) {
    removeStaleTemporaries(target);

    QFile in(target);
    const QFileInfo info(target);
    const bool exists = info.exists();
    if (exists) {
        if (info.isDir()) return QStringLiteral("它是一个目录");
        if (!info.isFile()) return QStringLiteral("它不是普通文件");
        // Never made writable behind the user's back.
        if (!userAllowsWriting(target)) return QStringLiteral("文件是只读的");
        // Never replace a file whose keys could not be read: they would be lost.
        if (!in.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            return QStringLiteral("无法读取文件");
        if (!plan->dropSection && plan->sections.isEmpty()) return std::nullopt; // a check
        if (!scan(&in, plan)) return QStringLiteral("读取文件时出错");
    }
    const bool changed = plan->dropSection ? plan->sectionSeen : applyEdits(edits, plan);
    if (!changed) return std::nullopt;

    // The new content goes to a sibling temporary file that then replaces the
    // file in one step: a crash leaves either the old or the new file (and a
    // temporary file that the next write removes).
    QTemporaryFile out(target + QLatin1String(TempSuffix));
    if (!out.open()) return CannotWriteDirectory;
    LineWriter writer(&out);
    if (exists && !in.seek(0)) return QStringLiteral("读取文件时出错");
    if (!copyWithPlan(exists ? &in : nullptr, plan, &writer))
        return QStringLiteral("文件在保存时被其他程序改动或无法读取");
    const QFile::Permissions keep = exists ? info.permissions()
                                           : QFile::ReadOwner | QFile::WriteOwner |
                                                 QFile::ReadUser | QFile::WriteUser |
                                                 QFile::ReadGroup | QFile::ReadOther;
    if (!writer.flush() || !out.flush() || ::fsync(out.handle()) != 0 || !out.setPermissions(keep))
        return QStringLiteral("写入时出错，磁盘可能已满");
    out.close();
    if (std::rename(QFile::encodeName(out.fileName()).constData(),
                    QFile::encodeName(target).constData()) != 0)
        return QStringLiteral("无法替换原文件");
    out.setAutoRemove(false);
    return std::nullopt;
}

// The file rewritten by the plan under the lock; reports a failure.
bool rewrite(const QString& path, Plan* plan, const QList<const IniEdit*>& edits) {
    // The file a link points to is the one rewritten; the link stays.
    const QFileInfo info(path);
    const QString target = info.isSymLink() ? info.symLinkTarget() : path;

    const QString lockPath = path + QStringLiteral(".lock");
    QLockFile lock(lockPath);
    // A live writer's lock is never taken for its age: a rewrite of a large
    // file may take a while. A dead writer's is taken over at once.
    lock.setStaleLockTime(0);
    std::optional<QString> failure;
    switch (acquire(lock, lockPath, QFileInfo(target).size())) {
    case Acquired::Yes:
        failure = rewriteLocked(target, plan, edits);
        lock.unlock();
        break;
    case Acquired::CannotLock:
        failure = CannotWriteDirectory;
        break;
    case Acquired::GaveUp:
        failure = QStringLiteral("另一个程序长时间占用着它");
        break;
    }
    // Reported with the lock given back: a notice stays a while.
    if (failure) {
        report(path, *failure);
        return false;
    }
    noteSuccess(path);
    return true;
}

} // namespace

QString IniFailure::message() const {
    return QStringLiteral("无法保存设置文件：") + QDir::toNativeSeparators(path) +
           QStringLiteral("（") + reason + QStringLiteral("）");
}

IniFailureLog::IniFailureLog() {
    const QMutexLocker locker(&g_failureMutex);
    m_previous = g_log;
    g_log = this;
}

IniFailureLog::~IniFailureLog() {
    const QMutexLocker locker(&g_failureMutex);
    g_log = m_previous;
}

QStringList IniFailureLog::messages() const {
    QStringList out;
    for (const IniFailure& f : m_failures)
        if (!out.contains(f.message())) out.append(f.message());
    return out;
}

QString readIni(const QString& section, const QString& key, const QString& path) {
    // Always a non-null text: a caller that writes a read value back must not
    // delete the key by accident.
    const QString empty = QStringLiteral("");
    if (section.isNull() || key.isNull()) return empty;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return empty;

    // One pass over the file's bytes: only section headers and the keys of
    // the section asked for are decoded. The first section of the name, the
    // first key of the name in it.
    const QString wantedSection = storedSection(section);
    const QString wantedKey = storedKey(key);
    LineReader reader(&f);
    QByteArrayView raw;
    bool inSection = false;
    bool sectionSeen = false;
    while (reader.next(&raw)) {
        const QByteArrayView t = trimmed(raw);
        if (t.isEmpty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            const Line l = classify(t);
            if (l.kind != Line::Section) continue; // neither a header nor a key
            if (sectionSeen) break;                // the first section of the name has ended
            inSection = sameName(l.section, wantedSection);
            sectionSeen = inSection;
            continue;
        }
        if (!inSection) continue;
        const Line l = classify(t);
        if (l.kind == Line::Key && sameName(decode(l.key), wantedKey)) return readValue(l.value);
    }
    return empty;
}

bool writeIni(const QString& section, const QString& key, const QString& value,
              const QString& path) {
    if (section.isNull()) return true;
    Plan plan;
    if (key.isNull()) {
        plan.dropSection = storedSection(section);
        return rewrite(path, &plan, {});
    }
    const IniEdit edit{section, key, [&value](const QString&) { return value; }};
    return editIni({edit}, path);
}

bool checkIniWritable(const QString& path) {
    Plan nothing;
    return rewrite(path, &nothing, {});
}

bool editIni(const QList<IniEdit>& edits, const QString& path) {
    QList<const IniEdit*> valid;
    Plan plan;
    for (const IniEdit& e : edits) {
        if (e.section.isNull() || e.key.isNull() || !e.update) continue;
        valid.append(&e);
        const QString s = storedSection(e.section);
        SectionPlan* section = plan.section(s);
        if (!section) {
            plan.sections.append(SectionPlan{});
            section = &plan.sections.last();
            section->name = s;
        }
        const QString k = storedKey(e.key);
        if (!Plan::key(section, k)) {
            section->keys.append(KeyPlan{});
            section->keys.last().name = k;
        }
    }
    if (valid.isEmpty()) return true;
    return rewrite(path, &plan, valid);
}
