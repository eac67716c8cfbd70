#pragma once

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <typeindex>
#include <unordered_map>

// The definitions of the outside services the program asks: for each service,
// by name ("baidu-site", "rank-google", "whois"), its engine (the group that
// pacing and back-off go by), its host, how its requests are made and its
// answers read, and what a block looks like. They are data: a file built into
// the program (resources/engines.json, `tarnick engines dump` prints it), and
// a user's engines.json beside config.ini whose entries replace the built-in
// ones by service name, field by field. What is broken in the user's file (it
// does not parse, a field is unknown or of the wrong kind, a pattern does not
// compile) is reported and the built-in value kept; nothing else is lost.
// The definitions are read at the first query, not at start.
namespace services {

// What a block looks like in an answer: a verification page, a redirect to
// one, or a refusing status.
struct BlockRule {
    QStringList marks;                   // text in the page
    QList<QRegularExpression> redirects; // the address the answer came from or sends to
    QList<int> statuses;                 // HTTP status codes
    bool isEmpty() const { return marks.isEmpty() && redirects.isEmpty() && statuses.isEmpty(); }
};

// Whether an answer is a block by rule: its status is one of the rule's, the
// address it came from (after redirects) or its Location header matches one of
// the redirect patterns, or its page text holds a mark.
bool isBlocked(const BlockRule& rule, int status, const QString& finalUrl, const QString& location,
               const QString& text);

// One service as the built-in file and the user's file define it together.
struct Definition {
    QString name;
    QString engine;
    QString host;
    BlockRule block;
    // Every field as merged, for the readers' own fields.
    QJsonObject fields;

    QString text(const QString& field) const;
    QStringList list(const QString& field) const;
};

// Something wrong in a definitions file, told to the user once.
struct Problem {
    QString file;
    int line = 0;    // 1-based; 0 when not known
    QString service; // empty for the whole file
    QString field;   // empty for the whole entry or file
    QString reason;  // in Chinese, for the user
    QString toString() const;
};

class Definitions {
public:
    // The built-in definitions with the user's file at userFile laid over
    // them (a missing file is no problem).
    static std::shared_ptr<const Definitions> load(const QString& userFile);
    // The built-in file alone, loaded once; what the readers use when no
    // definitions are handed to them.
    static std::shared_ptr<const Definitions> builtIn();

    // The program's definitions: loaded on first use with the engines.json
    // beside config.ini, and again after reload().
    static std::shared_ptr<const Definitions> current();
    static void reload();
    // The user's file beside config.ini.
    static QString userFilePath();

    // The built-in file as it is stored.
    static QByteArray builtInText();

    // Every name the program's definitions know, and whether a field of an
    // entry holds a pattern (a regular expression that must compile) or a
    // list of them. Readers add their fields here.
    static const QStringList& knownFields();
    static bool isPatternField(const QString& field);
    // The values a field may take when it names one of the readers' ways
    // ("decoding": "gbk"); empty for a field of free text.
    static QStringList fieldChoices(const QString& field);

    int version() const { return m_version; }
    const Definition* find(const QString& name) const;
    QStringList names() const { return m_order; }
    const QList<Problem>& problems() const { return m_problems; }

    // What a reader makes of these definitions (its patterns compiled), made
    // once per definitions object on first use by T(*this) and kept with it.
    // Safe from any thread that holds the object.
    template <class T> const T& derived() const {
        const std::type_index key(typeid(T));
        {
            const QMutexLocker lock(&m_derivedMutex);
            const auto it = m_derived.find(key);
            if (it != m_derived.end()) return *static_cast<const T*>(it->second.get());
        }
        // Made outside the lock: making one may ask for another.
        std::shared_ptr<const void> made = std::make_shared<const T>(*this);
        const QMutexLocker lock(&m_derivedMutex);
        const auto it = m_derived.emplace(key, std::move(made)).first;
        return *static_cast<const T*>(it->second.get());
    }

private:
    int m_version = 0;
    QStringList m_order;
    QHash<QString, Definition> m_services;
    QList<Problem> m_problems;
    mutable QMutex m_derivedMutex;
    mutable std::unordered_map<std::type_index, std::shared_ptr<const void>> m_derived;
};

// Who tells the user about problems of the program's definitions: the window
// shows a box, the command line writes to standard error. Called once per
// load that found problems, on the thread that loaded.
using ProblemReporter = std::function<void(const QList<Problem>&)>;
void setProblemReporter(ProblemReporter reporter);

// What the user is told about problems: a line saying the built-in
// definitions stand in for what is broken, then one line per problem.
QString problemsText(const QList<Problem>& problems);

// What the check of a definition on a saved answer page found: the figure or
// rank it reads, or why not.
struct PageCheck {
    bool ok = false;
    QString text;
};

// The check of a saved answer page that is a block page by the service's
// marks (a saved page has no status or address to judge by); none when it is
// not one.
std::optional<PageCheck> blockedPageCheck(const Definition& definition, const QString& text);

} // namespace services
