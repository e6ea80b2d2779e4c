/*
 * Runs SQL against one database file and turns its results into typed values. A connection comes
 * from open, once the schema steps have succeeded. From then on query, insert and update build a
 * text from checked names and question marks, and the values follow as arguments. Like rawQuery
 * and forEachRow, they end in runStatement, which takes a compiled statement from the cache,
 * binds, steps and puts it back. Their failures travel as exceptions, while open turns standard
 * exceptions into an error text in its result.
 */
#include "library/SqliteConnection.h"

#include <algorithm>

#include <QDir>
#include <QFileInfo>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

namespace {

// A plain SQL identifier: an ASCII letter or '_', then letters, digits and '_'. Checked
// by hand: every query of a scan names its table and columns.
void requireIdentifier(const QString &name)
{
    const auto letter = [](char16_t c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_';
    };
    // A digit may not come first: "Track2" passes, while "2Track", "a b" and an empty name throw.
    // The emptiness test precedes front(), which needs a character.
    bool plain = !name.isEmpty() && letter(name.front().unicode());
    for (qsizetype i = 1; plain && i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        plain = letter(c) || (c >= u'0' && c <= u'9');
    }
    if (!plain) {
        throw SqlError("not a plain SQL identifier: " + name.toStdString());
    }
}

void bindValue(SQLite::Statement &statement, int index, const SqlValue &value)
{
    std::visit(
        [&](const auto &v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                statement.bind(index);
            } else if constexpr (std::is_same_v<T, qint64>) {
                statement.bind(index, static_cast<int64_t>(v));
            } else if constexpr (std::is_same_v<T, double>) {
                statement.bind(index, v);
            } else if constexpr (std::is_same_v<T, QString>) {
                // The UTF-8 string is a temporary, which works because bind has SQLite copy the
                // text.
                statement.bind(index, v.toStdString());
            } else {
                statement.bind(index, v.constData(), static_cast<int>(v.size()));
            }
        },
        value);
}

// Follows the type stored in this row's cell, not the one declared for the column, so one column
// can yield different kinds from row to row.
SqlValue columnValue(const SQLite::Column &column)
{
    switch (column.getType()) {
    case SQLITE_INTEGER:
        return static_cast<qint64>(column.getInt64());
    case SQLITE_FLOAT:
        return column.getDouble();
    case SQLITE_TEXT:
        return QString::fromUtf8(column.getText(), column.getBytes());
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char *>(column.getBlob()), column.getBytes());
    default:
        return std::monostate {};
    }
}

// T alone decides what is accepted, without conversion: an integer asked for as text throws. The
// kind is only wording for the message.
template <typename T>
std::optional<T> optionalOf(const SqlRow &row, const QString &column, const char *kind)
{
    const SqlValue *value = row.find(column);
    if (!value || std::holds_alternative<std::monostate>(*value)) {
        return std::nullopt;
    }
    if (const T *typed = std::get_if<T>(value)) {
        return *typed;
    }
    throw SqlError(QStringLiteral("column %1 holds %2, expected %3")
                       .arg(column, describeSqlValue(*value), QLatin1String(kind))
                       .toStdString());
}

// Turns the nothing of optionalOf into an error, the same for an absent column and for a null.
template <typename T> T requiredOf(const SqlRow &row, const QString &column, const char *kind)
{
    std::optional<T> value = optionalOf<T>(row, column, kind);
    if (!value) {
        throw SqlError(QStringLiteral("column %1 has no value").arg(column).toStdString());
    }
    return *value;
}

QString placeholders(size_t count)
{
    QStringList marks;
    for (size_t i = 0; i < count; ++i) {
        marks << QStringLiteral("?");
    }
    return marks.join(QStringLiteral(", "));
}

} // namespace

// Text is given whole and unquoted, bytes only as a count such as <12 bytes>, which keeps binary
// data out of messages.
QString describeSqlValue(const SqlValue &value)
{
    return std::visit(
        [](const auto &v) -> QString {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return QStringLiteral("null");
            } else if constexpr (std::is_same_v<T, QString>) {
                return v;
            } else if constexpr (std::is_same_v<T, QByteArray>) {
                return QStringLiteral("<%1 bytes>").arg(v.size());
            } else {
                return QString::number(v);
            }
        },
        value);
}

void SqlRow::append(QString name, SqlValue value)
{
    m_columns.emplace_back(std::move(name), std::move(value));
}

// Names must match in case, and the first of two equal names wins. The pointer leads into the row:
// append may invalidate it, and setValue may change what it points at.
const SqlValue *SqlRow::find(const QString &name) const
{
    for (const auto &[columnName, value] : m_columns) {
        if (columnName == name) {
            return &value;
        }
    }
    return nullptr;
}

QString SqlRow::toString() const
{
    QStringList parts;
    for (const auto &[name, value] : m_columns) {
        parts << name + QStringLiteral(": ") + describeSqlValue(value);
    }
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

std::optional<qint64> optionalInt(const SqlRow &row, const QString &column)
{
    return optionalOf<qint64>(row, column, "an integer");
}

qint64 requiredInt(const SqlRow &row, const QString &column)
{
    return requiredOf<qint64>(row, column, "an integer");
}

std::optional<double> optionalReal(const SqlRow &row, const QString &column)
{
    // SQLite can return a whole number as an integer, so that is widened first: 3 reads as 3.0.
    // Null and the other kinds go on to optionalOf.
    const SqlValue *value = row.find(column);
    if (value) {
        if (const qint64 *integer = std::get_if<qint64>(value)) {
            return static_cast<double>(*integer);
        }
    }
    return optionalOf<double>(row, column, "a number");
}

std::optional<QString> optionalText(const SqlRow &row, const QString &column)
{
    return optionalOf<QString>(row, column, "a text");
}

QString requiredText(const SqlRow &row, const QString &column)
{
    return requiredOf<QString>(row, column, "a text");
}

std::optional<QByteArray> optionalBytes(const SqlRow &row, const QString &column)
{
    return optionalOf<QByteArray>(row, column, "bytes");
}

SqliteConnection::SqliteConnection(QString path, std::unique_ptr<SQLite::Database> db)
    : m_path(std::move(path))
    , m_db(std::move(db))
{
}

SqliteConnection::~SqliteConnection() = default;

SqliteConnection::OpenResult SqliteConnection::open(const QString &path, int version,
    const ConfigureStep &configure, const CreateStep &create, const UpgradeStep &upgrade)
{
    OpenResult result;
    const QFileInfo file(path);
    if (!file.exists() && !QDir().mkpath(file.absolutePath())) {
        result.error = QStringLiteral("cannot create the folder \"%1\"").arg(file.absolutePath());
        return result;
    }
    // Stays here until every step has succeeded, so an early return closes the database and hands
    // out no half-prepared connection.
    std::unique_ptr<SqliteConnection> connection;
    try {
        auto db = std::make_unique<SQLite::Database>(
            path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // Another reader of the file (a backup tool, a second look at the library) holds
        // its lock for moments; writes wait for it instead of failing at once.
        db->setBusyTimeout(busyTimeoutMs);
        connection.reset(new SqliteConnection(path, std::move(db)));
        // Reading the version is the first access to the file: a file that is not a
        // database fails here.
        const int stored = connection->userVersion();
        if (configure) {
            configure(*connection, stored == 0);
        }
        // With version 3, a stored 0 creates and a stored 2 upgrades. A stored 3 or 4 runs neither
        // step, and the file opens as it is.
        if (stored == 0 || stored < version) {
            connection->beginTransaction("EXCLUSIVE");
            try {
                if (stored == 0) {
                    if (create) {
                        create(*connection);
                    }
                    result.created = true;
                } else if (upgrade) {
                    upgrade(*connection, stored, version);
                }
                connection->execute(QStringLiteral("PRAGMA user_version = %1").arg(version));
                connection->commit();
            } catch (...) {
                connection->rollback();
                throw;
            }
        }
    } catch (const SQLite::Exception &e) {
        // SQLite::Exception is also a std::exception, so its handler has to come first; it alone
        // carries the code that tells a lock from other failures.
        result.error = QString::fromUtf8(e.what());
        result.locked = isLockError(e.getErrorCode());
        result.created = false;
        return result;
    } catch (const std::exception &e) {
        result.error = QString::fromUtf8(e.what());
        result.created = false;
        return result;
    }
    result.connection = std::move(connection);
    return result;
}

bool SqliteConnection::isLockError(int code)
{
    // Extended codes keep the primary one in their low byte: SQLITE_BUSY_RECOVERY, 261, gives 5,
    // which is SQLITE_BUSY.
    const int primary = code & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool SqliteConnection::readOnly() const
{
    return sqlite3_db_readonly(m_db->getHandle(), "main") == 1;
}

size_t SqliteConnection::SqlTextHash::operator()(const QString &sql) const noexcept
{
    // The length and sixteen characters spread over the text.
    size_t hash = size_t(sql.size());
    // A text of 320 characters has step 20 and is read at 0, 20, up to 300; one shorter than 32 is
    // read whole. Texts with equal hashes are still told apart, as the map compares them in full.
    const qsizetype step = std::max<qsizetype>(1, sql.size() / 16);
    for (qsizetype i = 0; i < sql.size(); i += step) {
        hash = hash * 31 + sql[i].unicode();
    }
    return hash;
}

SqliteConnection::Statements::node_type SqliteConnection::takeStatement(const QString &sql)
{
    // A statement is taken out of the cache while it runs, so a nested use of the same
    // text compiles its own, and one that fails is dropped rather than reused. Its place in
    // the cache goes with it and comes back when it is kept: a scan runs a few texts a
    // hundred thousand times each.
    if (auto node = m_statements.extract(sql)) {
        return node;
    }
    // A node can only come out of a map, so the entry is built in a temporary one. If compiling
    // throws, that map goes away and the cache is untouched.
    Statements fresh;
    Compiled &compiled = fresh[sql];
    compiled.statement = std::make_unique<SQLite::Statement>(*m_db, sql.toStdString());
    const int columns = compiled.statement->getColumnCount();
    for (int c = 0; c < columns; ++c) {
        compiled.columnNames << QString::fromUtf8(compiled.statement->getColumnName(c));
    }
    return fresh.extract(fresh.begin());
}

void SqliteConnection::keepStatement(Statements::node_type compiled)
{
    // Reset at once: a statement left mid-way would hold a read lock on the database.
    if (compiled.mapped().statement->tryReset() != SQLITE_OK) {
        return;
    }
    // Bindings survive a reset. Left in place, they would fill in for arguments a later run does
    // not pass, and keep large bytes in memory.
    compiled.mapped().statement->clearBindings();
    // The texts are the program's own, so the cache stays small; the bound is a safeguard.
    constexpr size_t maxCachedStatements = 64;
    if (m_statements.size() >= maxCachedStatements) {
        m_statements.clear();
    }
    // When a nested run of the same text was kept first, the insert is refused and this statement
    // is finalised.
    m_statements.insert(std::move(compiled));
}

// Rows go to each if it is given, otherwise to rows; with neither, the statement still runs to its
// end. If binding, a step or the callback throws, the compiled statement is destroyed on the way
// out and does not return to the cache.
int SqliteConnection::runStatement(const QString &sql, const SqlArgs &args, SqlRows *rows,
    const std::function<void(const SqlRow &)> *each)
{
    Statements::node_type compiled = takeStatement(sql);
    SQLite::Statement &statement = *compiled.mapped().statement;
    for (size_t i = 0; i < args.size(); ++i) {
        bindValue(statement, static_cast<int>(i) + 1, args[i]);
    }
    const QStringList &names = compiled.mapped().columnNames;
    const int columns = int(names.size());
    SqlRow reused;
    while (statement.executeStep()) {
        if (each) {
            for (int c = 0; c < columns; ++c) {
                // The first result row appends the columns and later ones overwrite their values,
                // so a callback that wants to keep a row must copy it.
                if (reused.size() < columns) {
                    reused.append(names[c], columnValue(statement.getColumn(c)));
                } else {
                    reused.setValue(c, columnValue(statement.getColumn(c)));
                }
            }
            (*each)(reused);
            continue;
        }
        if (!rows) {
            continue;
        }
        SqlRow row;
        for (int c = 0; c < columns; ++c) {
            row.append(names[c], columnValue(statement.getColumn(c)));
        }
        rows->push_back(std::move(row));
    }
    // SQLite counts only INSERT, UPDATE and DELETE here. After a SELECT the number belongs to an
    // earlier statement, and rawQuery and forEachRow ignore it.
    const int changes = m_db->getChanges();
    keepStatement(std::move(compiled));
    return changes;
}

int SqliteConnection::execute(const QString &sql, const SqlArgs &args)
{
    if (args.empty()) {
        // Free text may change the schema (a "SELECT *" would then return other
        // columns), so compiled statements are not kept across it.
        m_statements.clear();
        return m_db->exec(sql.toStdString());
    }
    return runStatement(sql, args, nullptr);
}

SqlRows SqliteConnection::rawQuery(const QString &sql, const SqlArgs &args)
{
    SqlRows rows;
    runStatement(sql, args, &rows);
    return rows;
}

void SqliteConnection::forEachRow(
    const QString &sql, const SqlArgs &args, const std::function<void(const SqlRow &)> &each)
{
    runStatement(sql, args, nullptr, &each);
}

SqlRows SqliteConnection::query(const QString &table, const QStringList &columns,
    const QString &where, const SqlArgs &whereArgs, const QString &orderBy,
    std::optional<int> limit)
{
    requireIdentifier(table);
    for (const QString &column : columns) {
        requireIdentifier(column);
    }
    QString sql = QStringLiteral("SELECT ")
        + (columns.isEmpty() ? QStringLiteral("*") : columns.join(QStringLiteral(", ")))
        + QStringLiteral(" FROM ") + table;
    SqlArgs args = whereArgs;
    // Unlike the names, this condition enters the text unchecked, so it must be the program's own,
    // with a question mark for each value. The mark of LIMIT comes after these, and so does its
    // argument.
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where;
    }
    if (!orderBy.isEmpty()) {
        requireIdentifier(orderBy);
        sql += QStringLiteral(" ORDER BY ") + orderBy;
    }
    if (limit) {
        sql += QStringLiteral(" LIMIT ?");
        args.push_back(static_cast<qint64>(*limit));
    }
    return rawQuery(sql, args);
}

qint64 SqliteConnection::insert(
    const QString &table, const SqlColumnValues &values, ConflictRule rule)
{
    requireIdentifier(table);
    QStringList names;
    SqlArgs args;
    // One loop fills both lists, so each mark gets the value of its column: names A and B give
    // "(A, B) VALUES (?, ?)".
    for (const auto &[name, value] : values) {
        requireIdentifier(name);
        names << name;
        args.push_back(value);
    }
    const QString sql = QStringLiteral("INSERT ")
        + (rule == ConflictRule::ignore ? QStringLiteral("OR IGNORE ") : QString())
        + QStringLiteral("INTO ") + table + QStringLiteral(" (") + names.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + placeholders(values.size()) + QStringLiteral(")");
    // An ignored row counts as no change. The last row id would then still be that of an earlier
    // insert, so it is not asked for.
    if (runStatement(sql, args, nullptr) == 0) {
        return 0;
    }
    return m_db->getLastInsertRowid();
}

qint64 SqliteConnection::lastInsertRowId() const { return m_db->getLastInsertRowid(); }

int SqliteConnection::update(const QString &table, const SqlColumnValues &values,
    const QString &where, const SqlArgs &whereArgs)
{
    requireIdentifier(table);
    QStringList assignments;
    SqlArgs args;
    for (const auto &[name, value] : values) {
        requireIdentifier(name);
        assignments << name + QStringLiteral(" = ?");
        args.push_back(value);
    }
    QString sql = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ")
        + assignments.join(QStringLiteral(", "));
    // Without a condition every row is updated and whereArgs is left out, having no marks to fill.
    // Otherwise its values follow those of SET, as their marks do in the text.
    if (!where.isEmpty()) {
        sql += QStringLiteral(" WHERE ") + where;
        args.insert(args.end(), whereArgs.begin(), whereArgs.end());
    }
    return runStatement(sql, args, nullptr);
}

int SqliteConnection::userVersion() { return m_db->execAndGet("PRAGMA user_version").getInt(); }

void SqliteConnection::beginTransaction(const char *mode)
{
    m_db->exec(std::string("BEGIN ") + mode);
}

void SqliteConnection::commit()
{
    if (m_failNextCommit) {
        m_failNextCommit = false;
        // A commit hook that returns non-zero makes SQLite roll back and COMMIT fail, which exec
        // throws. The hook stays on the connection until removed, so both ways out remove it;
        // otherwise later commits would fail too.
        sqlite3_commit_hook(
            m_db->getHandle(), [](void *) { return 1; }, nullptr);
        try {
            m_db->exec("COMMIT");
        } catch (...) {
            sqlite3_commit_hook(m_db->getHandle(), nullptr, nullptr);
            throw;
        }
        sqlite3_commit_hook(m_db->getHandle(), nullptr, nullptr);
        return;
    }
    m_db->exec("COMMIT");
}

void SqliteConnection::failNextCommitForTesting() { m_failNextCommit = true; }

void SqliteConnection::rollback()
{
    // SQLite may have ended the transaction itself, as after a refused commit, and ROLLBACK would
    // then be an error. tryExec returns a code instead of throwing, so open can call this while
    // handling an exception and pass on the original one.
    if (inTransaction()) {
        m_db->tryExec("ROLLBACK");
    }
}

bool SqliteConnection::inTransaction() const
{
    // Autocommit is off from BEGIN until the transaction ends, also when SQLite ends it on its
    // own.
    return sqlite3_get_autocommit(m_db->getHandle()) == 0;
}
