#pragma once

#include "services/definitions.h"

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>

namespace net {
struct TransferResult;
} // namespace net

// How often the program asks each search engine, and what it does when one
// answers with a block: every tool that asks an engine goes by the engine
// group of the service's definition ("baidu", "google", ...), so the site
// overview, the keyword ranking and the friend-link checks share one turn and
// one back-off per engine.
namespace services {

// The section of config.ini that holds the pacing settings, and, for the
// command line, the back-offs still running.
inline const QString PacingSection = QStringLiteral("pacing");

// The settings of the "查询节奏" page.
struct PacingSettings {
    static constexpr int DefaultBackOffMinutes = 10;
    // Largest figures the page takes.
    static constexpr int MaxIntervalMs = 600000;
    static constexpr int MaxBackOffMinutes = 1440;

    // Least time between two requests to an engine, by engine group; an
    // engine without an entry is asked without delay.
    QHash<QString, int> intervalsMs;
    // How long an engine that answered with a block is left alone.
    int backOffMinutes = DefaultBackOffMinutes;

    int intervalMs(const QString& engine) const { return intervalsMs.value(engine); }

    // The keys of [pacing]: "<engine>_interval_ms" and "backoff_minutes".
    static QString intervalKey(const QString& engine);
    static QString backOffKey();

    // From config.ini; a missing, empty or broken key reads as its default
    // (a file written before the section existed reads the defaults).
    static PacingSettings load(const QString& configPath);
    // Writes the interval of every engine named and the back-off in one
    // write; false when the file could not be written (reported as every
    // failed write is).
    bool save(const QString& configPath, const QStringList& engines) const;
};

// The engine group of a service in the program's definitions; empty when the
// service is not defined.
QString engineOf(const QString& service);
// The block rule of a service in the program's definitions; empty when the
// service is not defined or has none.
BlockRule blockRuleOf(const QString& service);

// Whether a transfer's result is a block by what it carries besides its page:
// its status, the address it ended on (the redirects the slot followed, also
// when the verification page itself could not be fetched) or its Location
// header (a redirect the slot did not follow).
bool blockedTransfer(const BlockRule& rule, const net::TransferResult& result);
// Whether a page holds one of the marks: in its text as the reader decoded
// it, case ignored (some readers lower-case a page first), or in its bytes as
// UTF-8 or GBK, since a verification page need not be in the encoding the
// reader expects of the engine's answers (each piece searched on its own: a
// verification page is short). Plain work on its arguments: any thread.
bool blockedPage(const QStringList& marks, const QString& text,
                 const QList<QByteArray>& bytes = {});

// The program's turns and back-offs per engine group. Thread-safe; time comes
// from a clock that tests may replace.
class Pacer {
public:
    // Milliseconds since the epoch.
    using Clock = std::function<qint64()>;

    static Pacer& instance();

    // A null clock is the system's.
    void setClock(Clock clock);
    qint64 now() const;

    // The settings: read from config.ini at first use, again after
    // reloadSettings() (the settings page calls it after saving).
    PacingSettings settings();
    void setSettings(const PacingSettings& settings);
    void reloadSettings();

    // How long from now a request to engine must wait, its turn taken: each
    // turn comes at least the engine's interval after the one before it.
    // Always 0 for an engine without an interval.
    qint64 takeTurn(const QString& engine);

    // engine answered with a block: no request goes to it for the back-off,
    // counted from now.
    void block(const QString& engine);
    // Until when engine is left alone; null while it may be asked.
    QDateTime pausedUntil(const QString& engine);

    // The back-offs of the command line, which lives shorter than one: kept
    // in config.ini as "<engine>_paused_until" (UTC, ISO 8601). Loading takes
    // the ones still running; saving writes the running ones and drops those
    // that ran out.
    static QString pausedKey(const QString& engine);
    void loadBackOffs(const QString& configPath);
    bool saveBackOffs(const QString& configPath);

    // Forgets the turns, the back-offs and the settings.
    void reset();

private:
    Pacer() = default;
    qint64 nowLocked() const;
    const PacingSettings& settingsLocked();

    mutable QMutex m_mutex;
    Clock m_clock;
    bool m_settingsLoaded = false;
    PacingSettings m_settings;
    QHash<QString, qint64> m_nextTurn;    // engine -> earliest time of its next request
    QHash<QString, qint64> m_pausedUntil; // engine -> end of its back-off
    QSet<QString> m_storedBackOffs;       // engines whose back-off key was read
};

} // namespace services
