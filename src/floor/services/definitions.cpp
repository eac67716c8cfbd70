/*
 * Builds the set of service definitions from the JSON built into the program's resources. A user
 * file can override them field by field. Every user value is checked against the built-in one
 * before it replaces it, and every rejected value becomes a Problem with a file line. The set in
 * force is cached process-wide under a mutex. current() loads it once and hands the problems to
 * the registered reporter. reload() drops the cache, so the next current() reads the files again.
 */
#include "services/definitions.h"

#include "app/paths.h"
#include "services/pacing.h"
#include "text/pattern.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutex>
#include <QMutexLocker>
#include <algorithm>

namespace services {

namespace {

// Shared by current(), reload() and setProblemReporter(). Every access takes g_mutex.
QMutex g_mutex;
std::shared_ptr<const Definitions> g_current;
ProblemReporter g_reporter;

// The only keys a "block" object may hold in the user file. Each of them must be an array.
const QStringList BlockFields{QStringLiteral("marks"), QStringLiteral("redirects"),
                              QStringLiteral("statuses")};

// The 1-based line of offset in text.
int lineAt(const QByteArray& text, qsizetype offset) {
    offset = qBound<qsizetype>(0, offset, text.size());
    return int(std::count(text.constBegin(), text.constBegin() + offset, '\n')) + 1;
}

// Where a key is written in a JSON text: "key" followed by a colon, searched
// from offset on; -1 when it is not found.
qsizetype keyAt(const QByteArray& text, const QString& key, qsizetype from) {
    // The key must be followed by a colon, with only white space between. This way, a string value
    // equal to the key, as in "host": "host", is not taken for it. The search is by text from the
    // given offset, not by the JSON's structure.
    const QByteArray quoted = '"' + key.toUtf8() + '"';
    for (qsizetype at = text.indexOf(quoted, from); at >= 0;
         at = text.indexOf(quoted, at + quoted.size())) {
        qsizetype i = at + quoted.size();
        while (i < text.size() &&
               (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            ++i;
        if (i < text.size() && text[i] == ':') return at;
    }
    return -1;
}

// The line of a service's field in a file's text (the service's own line when
// the field is not found, 0 when neither is).
int lineOf(const QByteArray& text, const QString& service, const QString& field) {
    // Only the last part of a dotted field is searched, after the service's key. Example:
    // "block.redirects" looks for "redirects" after the service's own "name":. A line of 0 is left
    // out by Problem::toString().
    const qsizetype entry = keyAt(text, service, 0);
    if (entry < 0) return 0;
    if (field.isEmpty()) return lineAt(text, entry);
    QString last = field.section(u'.', -1);
    const qsizetype at = keyAt(text, last, entry);
    return lineAt(text, at < 0 ? entry : at);
}

// Entries that do not fit are dropped without a report: marks that are not non-empty strings,
// expressions that do not compile, and statuses that are not numbers. Redirect expressions ignore
// case.
BlockRule blockRule(const QJsonObject& o) {
    BlockRule r;
    for (const QJsonValue& v : o.value(QStringLiteral("marks")).toArray())
        if (v.isString() && !v.toString().isEmpty()) r.marks.append(v.toString());
    for (const QJsonValue& v : o.value(QStringLiteral("redirects")).toArray()) {
        QRegularExpression p(v.toString(), QRegularExpression::CaseInsensitiveOption);
        if (p.isValid()) r.redirects.append(p);
    }
    for (const QJsonValue& v : o.value(QStringLiteral("statuses")).toArray())
        if (v.isDouble()) r.statuses.append(v.toInt());
    return r;
}

// The whole field object is kept for text() and list(). A missing engine or host reads as an empty
// string, and a missing block as an empty rule.
Definition definitionOf(const QString& name, const QJsonObject& fields) {
    Definition d;
    d.name = name;
    d.fields = fields;
    d.engine = fields.value(QStringLiteral("engine")).toString();
    d.host = fields.value(QStringLiteral("host")).toString();
    d.block = blockRule(fields.value(QStringLiteral("block")).toObject());
    return d;
}

// Why a pattern does not compile; empty when it does. The block's redirects
// are plain expressions, the readers' patterns are in the program's dialect.
QString patternError(const QString& field, const QString& pattern) {
    // Block expressions are checked as plain QRegularExpression, the same way blockRule() compiles
    // them (case aside). Every other pattern field goes through the program's Pattern.
    if (field.startsWith(QLatin1String("block."))) {
        const QRegularExpression p(pattern);
        return p.isValid() ? QString() : p.errorString();
    }
    const Pattern p(pattern);
    return p.isValid() ? QString() : p.regex().errorString();
}

// The header blocks a line of a headers field may name in place of its text.
const QStringList HeaderBlocks{QStringLiteral("{browser}"),
                               QStringLiteral("{browser-short-accept}")};

// Why a value cannot stand for the built-in one of the same field; empty when
// it can. Values of a pattern field must compile, those of a field of choices
// be one of them.
QString valueError(const QString& field, const QJsonValue& value, const QJsonValue& builtIn) {
    // When the built-in value is absent, any JSON type is accepted. For block sub-fields, load()
    // passes an empty array here, so their values must be arrays.
    if (!builtIn.isUndefined() && value.type() != builtIn.type())
        return QStringLiteral("类型与内置定义不同");
    // An empty list of choices means the field takes any value.
    const QStringList choices = Definitions::fieldChoices(field);
    if (!choices.isEmpty() && !choices.contains(value.toString()))
        return QStringLiteral("应为以下之一：") + choices.join(QStringLiteral("、"));
    // Each header line must be a string. A line wrapped in braces must name one of HeaderBlocks,
    // while any other line is accepted as it stands.
    if (field == QLatin1String("headers") || field == QLatin1String("nextHeaders")) {
        for (const QJsonValue& v : value.toArray()) {
            const QString line = v.toString();
            if (!v.isString()) return QStringLiteral("应为文本");
            if (line.startsWith(u'{') && line.endsWith(u'}') && !HeaderBlocks.contains(line))
                return QStringLiteral("未知的头部：") + line + QStringLiteral("，可用 ") +
                       HeaderBlocks.join(QStringLiteral("、"));
        }
    }
    if (!Definitions::isPatternField(field)) return {};
    // A single string is wrapped in an array, so one pattern and a list of them are checked alike.
    const QJsonArray items = value.isArray() ? value.toArray() : QJsonArray{value};
    for (const QJsonValue& v : items) {
        if (!v.isString()) return QStringLiteral("应为文本");
        const QString e = patternError(field, v.toString());
        if (!e.isEmpty()) return QStringLiteral("正则表达式无法编译：") + e;
    }
    return {};
}

} // namespace

// The checks run in order: a listed status, then each redirect expression against the final
// address and the Location header, then the marks in the text. The first hit wins. Example:
// statuses [403] with status 403 returns true without reading the text. An empty address or
// location is skipped, so an expression that matches the empty string does not fire on it.
bool isBlocked(const BlockRule& rule, int status, const QString& finalUrl, const QString& location,
               const QString& text) {
    if (rule.statuses.contains(status)) return true;
    for (const QRegularExpression& p : rule.redirects) {
        if (!finalUrl.isEmpty() && p.match(finalUrl).hasMatch()) return true;
        if (!location.isEmpty() && p.match(location).hasMatch()) return true;
    }
    return blockedPage(rule.marks, text, {});
}

// Absent or non-string fields read as an empty string.
QString Definition::text(const QString& field) const {
    return fields.value(field).toString();
}

// A field that is not an array gives an empty list. Items that are not strings become empty
// strings, so the list keeps its length.
QStringList Definition::list(const QString& field) const {
    QStringList out;
    for (const QJsonValue& v : fields.value(field).toArray())
        out.append(v.toString());
    return out;
}

QString Problem::toString() const {
    QString s = file;
    if (line > 0) s += QStringLiteral("，第 %1 行").arg(line);
    if (!service.isEmpty())
        s += QStringLiteral("，") + service + (field.isEmpty() ? QString() : u'.' + field);
    return s + QStringLiteral("：") + reason;
}

// When the resource cannot be opened this returns empty bytes. load() then parses an empty object,
// so there are no services and the version is 0.
QByteArray Definitions::builtInText() {
    QFile f(QStringLiteral(":/services/engines.json"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

// A field of the user file outside this list is reported as unknown and skipped.
const QStringList& Definitions::knownFields() {
    static const QStringList fields{
        QStringLiteral("engine"), QStringLiteral("host"), QStringLiteral("block"),
        // How a request is made: its path and query, its header lines, the
        // text decoding of its answer.
        QStringLiteral("request"), QStringLiteral("headers"), QStringLiteral("decoding"),
        // How a count is read: what is removed, the clean-up step, the
        // patterns, how the figure is written, the notices of no result.
        QStringLiteral("removals"), QStringLiteral("cleanup"), QStringLiteral("patterns"),
        QStringLiteral("countForm"), QStringLiteral("notices"),
        // The same for a rank.
        QStringLiteral("rankRemovals"), QStringLiteral("rankPatterns"),
        QStringLiteral("rankNotices"),
        // Keyword engines: their pages, the result link, and how a page is
        // read (its result area, the counting, the result marks).
        QStringLiteral("linkHost"), QStringLiteral("keywordEncoding"),
        QStringLiteral("fixedPerPage"), QStringLiteral("firstOffset"), QStringLiteral("method"),
        QStringLiteral("nextRequest"), QStringLiteral("nextMethod"), QStringLiteral("nextHeaders"),
        QStringLiteral("link"), QStringLiteral("areaStart"), QStringLiteral("areaEnd"),
        QStringLiteral("areaEndAfterStart"), QStringLiteral("counting"), QStringLiteral("marks"),
        QStringLiteral("presentMarks"), QStringLiteral("linkMark"), QStringLiteral("paidMark"),
        QStringLiteral("promoMark"), QStringLiteral("encyclopediaMark"),
        // The body of a request that posts one.
        QStringLiteral("body"),
        // The lookups' and whois pages: what says the value was refused,
        // where the answer starts, opens (after the start) and ends.
        QStringLiteral("invalidMarks"), QStringLiteral("resultStart"), QStringLiteral("resultOpen"),
        QStringLiteral("resultEnd")};
    return fields;
}

// Only values of these fields are compiled by valueError(). "block.redirects" is the dotted name
// load() passes for a block sub-field.
bool Definitions::isPatternField(const QString& field) {
    return field == QLatin1String("block.redirects") || field == QLatin1String("patterns") ||
           field == QLatin1String("rankPatterns");
}

// A non-empty list restricts the field's string value to exactly these words.
QStringList Definitions::fieldChoices(const QString& field) {
    if (field == QLatin1String("decoding"))
        return {QStringLiteral("utf8"), QStringLiteral("gbk"), QStringLiteral("utf8-first-chunk")};
    if (field == QLatin1String("cleanup"))
        return {QStringLiteral("none"), QStringLiteral("youdao"), QStringLiteral("baidu"),
                QStringLiteral("google")};
    if (field == QLatin1String("countForm"))
        return {QStringLiteral("plain"), QStringLiteral("chinese")};
    if (field == QLatin1String("counting"))
        return {QStringLiteral("marks"), QStringLiteral("baidu"), QStringLiteral("google")};
    if (field == QLatin1String("keywordEncoding"))
        return {QStringLiteral("gbk"), QStringLiteral("utf8")};
    return {};
}

// An empty path makes load() read only the built-in text. The static is set once, on the first
// call.
std::shared_ptr<const Definitions> Definitions::builtIn() {
    static const std::shared_ptr<const Definitions> d = load(QString());
    return d;
}

// Services come from the built-in text only. QJsonObject iterates its keys sorted, so m_order
// follows key order, not the file's order. Errors in the built-in text are not reported.
std::shared_ptr<const Definitions> Definitions::load(const QString& userFile) {
    auto d = std::make_shared<Definitions>();
    const QJsonObject builtIn = QJsonDocument::fromJson(builtInText()).object();
    d->m_version = builtIn.value(QStringLiteral("version")).toInt();
    const QJsonObject services = builtIn.value(QStringLiteral("services")).toObject();
    QHash<QString, QJsonObject> merged;
    for (auto it = services.begin(); it != services.end(); ++it) {
        d->m_order.append(it.key());
        merged.insert(it.key(), it.value().toObject());
    }

    // A missing or unnamed user file is not a problem: the built-in definitions stand as they are.
    QFile file(userFile);
    if (!userFile.isEmpty() && file.exists()) {
        const QString shown = QFileInfo(userFile).absoluteFilePath();
        auto problem = [&](const QByteArray& text, const QString& service, const QString& field,
                           const QString& reason) {
            d->m_problems.append({shown, service.isEmpty() ? 0 : lineOf(text, service, field),
                                  service, field, reason});
        };
        QByteArray text;
        // On each failure of the whole file, merged is left as it is, so every service keeps its
        // built-in fields.
        if (!file.open(QIODevice::ReadOnly)) {
            d->m_problems.append(
                {shown, 0, {}, {}, QStringLiteral("无法读取：") + file.errorString()});
        } else {
            text = file.readAll();
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
            if (error.error != QJsonParseError::NoError) {
                d->m_problems.append({shown,
                                      lineAt(text, error.offset),
                                      {},
                                      {},
                                      QStringLiteral("不是有效的 JSON：") + error.errorString()});
            } else if (!doc.isObject() ||
                       !doc.object().value(QStringLiteral("services")).isObject()) {
                d->m_problems.append(
                    {shown, 1, {}, {}, QStringLiteral("应有一个对象 \"services\"")});
            } else {
                const QJsonObject user = doc.object().value(QStringLiteral("services")).toObject();
                for (auto it = user.begin(); it != user.end(); ++it) {
                    const QString name = it.key();
                    // The user file can only override services the program knows. A new name is
                    // reported and ignored.
                    if (!merged.contains(name)) {
                        problem(text, name, {}, QStringLiteral("没有这个服务"));
                        continue;
                    }
                    if (!it.value().isObject()) {
                        problem(text, name, {}, QStringLiteral("应为对象"));
                        continue;
                    }
                    // This edits the merged fields in place, so an accepted value replaces the
                    // built-in one for the Definition built below.
                    QJsonObject& target = merged[name];
                    const QJsonObject fields = it.value().toObject();
                    for (auto f = fields.begin(); f != fields.end(); ++f) {
                        const QString field = f.key();
                        if (!knownFields().contains(field)) {
                            problem(text, name, field, QStringLiteral("未知的字段"));
                            continue;
                        }
                        // Each given sub-field replaces the built-in array of the same name whole,
                        // and the others stay. Example: a built-in block with marks and statuses,
                        // plus a user block with only "statuses": [403], keeps the built-in marks
                        // and uses [403].
                        if (field == QStringLiteral("block")) {
                            if (!f.value().isObject()) {
                                problem(text, name, field, QStringLiteral("应为对象"));
                                continue;
                            }
                            QJsonObject block = target.value(field).toObject();
                            const QJsonObject given = f.value().toObject();
                            for (auto b = given.begin(); b != given.end(); ++b) {
                                const QString sub = field + u'.' + b.key();
                                QString why;
                                if (!BlockFields.contains(b.key()))
                                    why = QStringLiteral("未知的字段");
                                else if (!b.value().isArray())
                                    why = QStringLiteral("应为数组");
                                else
                                    why = valueError(sub, b.value(), QJsonValue(QJsonArray()));
                                if (!why.isEmpty()) {
                                    problem(text, name, sub, why);
                                    continue;
                                }
                                block.insert(b.key(), b.value());
                            }
                            target.insert(field, block);
                            continue;
                        }
                        // Any other field is replaced whole once its value passes. A rejected
                        // value leaves the built-in one in force.
                        const QString why = valueError(field, f.value(), target.value(field));
                        if (!why.isEmpty()) {
                            problem(text, name, field, why);
                            continue;
                        }
                        target.insert(field, f.value());
                    }
                }
            }
        }
    }
    // Definitions are made only for built-in names, in m_order. A service the built-in text lacks
    // never appears, whatever the user file holds.
    for (const QString& name : std::as_const(d->m_order))
        d->m_services.insert(name, definitionOf(name, merged.value(name)));
    return d;
}

// The user file sits next to the configuration file, in the same folder.
QString Definitions::userFilePath() {
    return QFileInfo(paths::configPath()).absolutePath() + QStringLiteral("/engines.json");
}

// The cached set is returned at once. Otherwise the set is loaded and the reporter copied while
// the lock is held. The reporter is then called after the lock is released, so it may call back
// into this file without blocking on g_mutex. Problems are reported only by the call that loads,
// once after each reload().
std::shared_ptr<const Definitions> Definitions::current() {
    std::shared_ptr<const Definitions> d;
    ProblemReporter reporter;
    {
        const QMutexLocker lock(&g_mutex);
        if (g_current) return g_current;
        g_current = load(userFilePath());
        d = g_current;
        reporter = g_reporter;
    }
    if (reporter && !d->problems().isEmpty()) reporter(d->problems());
    return d;
}

// Only the cache is dropped. Callers still holding the old set keep it, and the next current()
// loads and reports anew.
void Definitions::reload() {
    const QMutexLocker lock(&g_mutex);
    g_current.reset();
}

// The pointer is into this set's map, which load() fills and nothing changes afterwards. It stays
// valid as long as the set lives.
const Definition* Definitions::find(const QString& name) const {
    const auto it = m_services.constFind(name);
    return it == m_services.constEnd() ? nullptr : &it.value();
}

// One heading, then one problem per line, in the order load() found them.
QString problemsText(const QList<Problem>& problems) {
    QString s = QStringLiteral("搜索引擎定义文件有误，出错的部分沿用内置定义：");
    for (const Problem& p : problems)
        s += u'\n' + p.toString();
    return s;
}

// Only the block's marks are looked at, with no status or address. The result is nullopt when none
// of the marks is in the text.
std::optional<PageCheck> blockedPageCheck(const Definition& definition, const QString& text) {
    // Judged as a query judges a page it was answered with.
    if (!blockedPage(definition.block.marks, text, {})) return std::nullopt;
    return PageCheck{false, QStringLiteral("被拦截：页面是验证页")};
}

// The reporter is only called when a later load happens. A set already cached is not reported
// again.
void setProblemReporter(ProblemReporter reporter) {
    const QMutexLocker lock(&g_mutex);
    g_reporter = std::move(reporter);
}

} // namespace services
