/*
 * Reads and writes the [pacing] section of config.ini, and keeps each engine group's next turn and
 * back-off end in one process-wide Pacer, guarded by one mutex. Settings are loaded lazily.
 * settingsLocked reads them at the first call that needs them, and again after reloadSettings or
 * reset clears the flag. takeTurn hands out turns spaced by the engine's interval, and block moves
 * an engine's pause end forward but never back. For the command line, loadBackOffs reads the
 * stored pause ends before work and saveBackOffs writes them back afterwards, blanking those that
 * ran out.
 */
#include "services/pacing.h"

#include "app/ini.h"
#include "app/paths.h"
#include "net/transferslot.h"
#include "text/gbk.h"

#include <QMutexLocker>

namespace services {

namespace {

// A whole number of a key, def when the key is missing, empty or broken.
int intKey(const QString& key, const QString& configPath, int def, int max) {
    // A negative value or text that is not a whole number falls back to def, and a value above max
    // is clamped: with max 600000, "900000" reads as 600000.
    bool ok = false;
    const int v = readIni(PacingSection, key, configPath).trimmed().toInt(&ok);
    return ok && v >= 0 ? qMin(v, max) : def;
}

} // namespace

QString PacingSettings::intervalKey(const QString& engine) {
    return engine + QStringLiteral("_interval_ms");
}

QString PacingSettings::backOffKey() {
    return QStringLiteral("backoff_minutes");
}

PacingSettings PacingSettings::load(const QString& configPath) {
    PacingSettings s;
    s.backOffMinutes = intKey(backOffKey(), configPath, DefaultBackOffMinutes, MaxBackOffMinutes);
    // Every engine group the definitions know may have an interval.
    const auto defs = Definitions::current();
    for (const QString& name : defs->names()) {
        const QString engine = defs->find(name)->engine;
        // Several services share one engine group, so each group's key is read once; services with
        // no engine get no interval.
        if (engine.isEmpty() || s.intervalsMs.contains(engine)) continue;
        const int ms = intKey(intervalKey(engine), configPath, 0, MaxIntervalMs);
        // A zero interval is left out of the hash, and intervalMs reads a missing entry as 0 too,
        // so both mean no delay.
        if (ms > 0) s.intervalsMs.insert(engine, ms);
    }
    return s;
}

// Only the engines named are written, and one with no entry in intervalsMs is written as 0. Each
// edit's lambda ignores the old value and returns the new one.
bool PacingSettings::save(const QString& configPath, const QStringList& engines) const {
    QList<IniEdit> edits;
    for (const QString& engine : engines) {
        const QString value = QString::number(intervalMs(engine));
        edits.append(
            {PacingSection, intervalKey(engine), [value](const QString&) { return value; }});
    }
    const QString backOff = QString::number(backOffMinutes);
    edits.append({PacingSection, backOffKey(), [backOff](const QString&) { return backOff; }});
    return editIni(edits, configPath);
}

QString engineOf(const QString& service) {
    const auto defs = Definitions::current();
    const Definition* d = defs->find(service);
    return d ? d->engine : QString();
}

BlockRule blockRuleOf(const QString& service) {
    const auto defs = Definitions::current();
    const Definition* d = defs->find(service);
    return d ? d->block : BlockRule();
}

// A relative Location such as "/verify" is resolved against the address the answer ended on, so
// the redirect patterns see a full address. The text is passed empty, so marks are judged
// separately by blockedPage.
bool blockedTransfer(const BlockRule& rule, const net::TransferResult& result) {
    const QByteArray location = result.header("Location");
    QString target;
    if (!location.isEmpty())
        target =
            result.url.resolved(QUrl(QString::fromLatin1(location.trimmed()), QUrl::TolerantMode))
                .toString();
    return isBlocked(rule, result.status, result.url.toString(), target, QString());
}

// Empty marks are skipped, since an empty string is found in every text. The bytes are searched
// only when the decoded text missed, with each mark tried as UTF-8 and as GBK in every piece.
bool blockedPage(const QStringList& marks, const QString& text, const QList<QByteArray>& bytes) {
    for (const QString& mark : marks) {
        if (mark.isEmpty()) continue;
        if (text.contains(mark, Qt::CaseInsensitive)) return true;
        if (bytes.isEmpty()) continue;
        const QByteArray utf8 = mark.toUtf8();
        const QByteArray gbk = gbk::encode(mark);
        for (const QByteArray& piece : bytes)
            if (piece.contains(utf8) || piece.contains(gbk)) return true;
    }
    return false;
}

Pacer& Pacer::instance() {
    static Pacer pacer;
    return pacer;
}

void Pacer::setClock(Clock clock) {
    const QMutexLocker lock(&m_mutex);
    m_clock = std::move(clock);
}

qint64 Pacer::nowLocked() const {
    // Called with m_mutex held; a clock set by setClock replaces the system time.
    return m_clock ? m_clock() : QDateTime::currentMSecsSinceEpoch();
}

qint64 Pacer::now() const {
    const QMutexLocker lock(&m_mutex);
    return nowLocked();
}

const PacingSettings& Pacer::settingsLocked() {
    if (!m_settingsLoaded) {
        // Loading calls Definitions::current() while the Pacer's mutex is held.
        m_settings = PacingSettings::load(paths::configPath());
        m_settingsLoaded = true;
    }
    return m_settings;
}

PacingSettings Pacer::settings() {
    const QMutexLocker lock(&m_mutex);
    return settingsLocked();
}

void Pacer::setSettings(const PacingSettings& settings) {
    const QMutexLocker lock(&m_mutex);
    m_settings = settings;
    m_settingsLoaded = true;
}

void Pacer::reloadSettings() {
    const QMutexLocker lock(&m_mutex);
    m_settingsLoaded = false;
}

qint64 Pacer::takeTurn(const QString& engine) {
    const QMutexLocker lock(&m_mutex);
    const int interval = settingsLocked().intervalMs(engine);
    // With an interval of 2000 and nothing stored, a call at 1000 gives at=1000, stores 3000 and
    // returns 0. A second call at 1500 gives at=3000, stores 5000 and returns 1500. Turns are
    // reserved at call time, so concurrent callers get distinct slots.
    if (interval <= 0 || engine.isEmpty()) return 0;
    const qint64 now = nowLocked();
    const qint64 at = qMax(now, m_nextTurn.value(engine));
    m_nextTurn.insert(engine, at + interval);
    return at - now;
}

void Pacer::block(const QString& engine) {
    if (engine.isEmpty()) return;
    const QMutexLocker lock(&m_mutex);
    // Minutes become milliseconds, so 10 minutes is 600000 ms. qMax keeps a later end already set,
    // such as one loaded from the file, from being shortened.
    const qint64 until = nowLocked() + qint64(settingsLocked().backOffMinutes) * 60 * 1000;
    m_pausedUntil.insert(engine, qMax(until, m_pausedUntil.value(engine)));
}

QDateTime Pacer::pausedUntil(const QString& engine) {
    const QMutexLocker lock(&m_mutex);
    const qint64 until = m_pausedUntil.value(engine);
    // An expired pause gives a null QDateTime, but its entry stays in the hash.
    if (until <= nowLocked()) return {};
    return QDateTime::fromMSecsSinceEpoch(until);
}

QString Pacer::pausedKey(const QString& engine) {
    return engine + QStringLiteral("_paused_until");
}

void Pacer::loadBackOffs(const QString& configPath) {
    const auto defs = Definitions::current();
    QSet<QString> engines;
    for (const QString& name : defs->names())
        engines.insert(defs->find(name)->engine);
    // Services without an engine add an empty name, which is removed here.
    engines.remove(QString());
    const QMutexLocker lock(&m_mutex);
    for (const QString& engine : std::as_const(engines)) {
        const QString value = readIni(PacingSection, pausedKey(engine), configPath).trimmed();
        if (value.isEmpty()) continue;
        // The engine is remembered whenever a value was stored, even one that does not parse, so
        // saveBackOffs rewrites its key later, as empty when no pause is running.
        m_storedBackOffs.insert(engine);
        const QDateTime until = QDateTime::fromString(value, Qt::ISODate);
        if (!until.isValid()) continue;
        const qint64 ms = until.toMSecsSinceEpoch();
        // A stored time earlier than the one already in memory is ignored.
        if (ms > m_pausedUntil.value(engine)) m_pausedUntil.insert(engine, ms);
    }
}

bool Pacer::saveBackOffs(const QString& configPath) {
    QList<IniEdit> edits;
    {
        const QMutexLocker lock(&m_mutex);
        const qint64 now = nowLocked();
        // Engines read from the file and engines paused in memory are both written, and sorting
        // gives the keys a fixed order.
        QSet<QString> engines = m_storedBackOffs;
        for (auto it = m_pausedUntil.cbegin(); it != m_pausedUntil.cend(); ++it)
            engines.insert(it.key());
        QStringList sorted(engines.cbegin(), engines.cend());
        sorted.sort();
        for (const QString& engine : std::as_const(sorted)) {
            const qint64 until = m_pausedUntil.value(engine);
            // A back-off that ran out is dropped from the file.
            const QString value =
                until > now
                    ? QDateTime::fromMSecsSinceEpoch(until, Qt::UTC).toString(Qt::ISODateWithMs)
                    : QString();
            edits.append(
                {PacingSection, pausedKey(engine), [value](const QString&) { return value; }});
        }
    }
    // With nothing read and nothing paused, the file is not touched.
    if (edits.isEmpty()) return true;
    return editIni(edits, configPath);
}

void Pacer::reset() {
    const QMutexLocker lock(&m_mutex);
    // The clock set by setClock is kept; only the settings, turns and back-offs are cleared.
    m_settingsLoaded = false;
    m_settings = PacingSettings();
    m_nextTurn.clear();
    m_pausedUntil.clear();
    m_storedBackOffs.clear();
}

} // namespace services
