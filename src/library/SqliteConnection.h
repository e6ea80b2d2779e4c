#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace SQLite {
class Database;
class Statement;
}

// A thin client layer over SQLiteCpp: open with a schema version and a create step,
// execute, raw query, a small query builder, insert with a conflict rule, update, close.
// Every value travels as a bound parameter. Table and column names are the program's own
// constants; the layer refuses anything that is not a plain identifier, so no outside
// text can ever reach the SQL. Errors are thrown as std::exception (SqlError or
// SQLite::Exception); the media database catches them all, so none leaves the library.

class SqlError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// One column value: nothing, integer, real, text or bytes.
using SqlValue = std::variant<std::monostate, qint64, double, QString, QByteArray>;
using SqlArgs = std::vector<SqlValue>;
using SqlColumnValues = std::vector<std::pair<QString, SqlValue>>;

template <typename T> SqlValue sqlValue(const std::optional<T> &value)
{
    if (!value) {
        return std::monostate {};
    }
    if constexpr (std::is_integral_v<T>) {
        return static_cast<qint64>(*value);
    } else {
        return *value;
    }
}

QString describeSqlValue(const SqlValue &value);

// One result row: the columns in result order, named as SQLite names them (a plain column
// reference carries the name as the column was declared, whatever case the query used).
class SqlRow
{
public:
    void append(QString name, SqlValue value);
    void setValue(int i, SqlValue value) { m_columns[size_t(i)].second = std::move(value); }
    const SqlValue *find(const QString &name) const;
    int size() const { return static_cast<int>(m_columns.size()); }
    const std::pair<QString, SqlValue> &at(int i) const { return m_columns[i]; }
    // "{name: value, ...}", for log lines.
    QString toString() const;

private:
    std::vector<std::pair<QString, SqlValue>> m_columns;
};
using SqlRows = std::vector<SqlRow>;

// Typed column readers: a missing column or a null reads as nothing; a value of another
// kind, or nothing where a value is required, throws SqlError.
std::optional<qint64> optionalInt(const SqlRow &row, const QString &column);
qint64 requiredInt(const SqlRow &row, const QString &column);
std::optional<double> optionalReal(const SqlRow &row, const QString &column); // integer or real
std::optional<QString> optionalText(const SqlRow &row, const QString &column);
QString requiredText(const SqlRow &row, const QString &column);
std::optional<QByteArray> optionalBytes(const SqlRow &row, const QString &column);

enum class ConflictRule { none, ignore };

class SqliteConnection
{
public:
    // Runs on every open, outside any transaction (the place for pragmas that SQLite
    // refuses inside one); isNew tells that the stored user version is 0.
    using ConfigureStep = std::function<void(SqliteConnection &, bool isNew)>;
    using CreateStep = std::function<void(SqliteConnection &)>;
    using UpgradeStep = std::function<void(SqliteConnection &, int oldVersion, int newVersion)>;

    struct OpenResult
    {
        std::unique_ptr<SqliteConnection> connection; // empty on failure
        QString error;
        bool locked = false; // failed because another connection holds a lock on the file
        bool created = false; // the create step ran: the file held no schema before
    };

    // Creates the file's folder (with missing parents) when the file is missing. When the
    // stored user version is 0, the create step and the setting of the user version run
    // in one exclusive transaction; when it is lower than version, the upgrade step does.
    // A failing step rolls back and leaves the user version as it was.
    static OpenResult open(const QString &path, int version, const ConfigureStep &configure,
        const CreateStep &create, const UpgradeStep &upgrade);

    ~SqliteConnection();
    SqliteConnection(const SqliteConnection &) = delete;
    SqliteConnection &operator=(const SqliteConnection &) = delete;

    const QString &path() const { return m_path; }

    // Runs the statement with the arguments, or every statement of the text when there
    // are none; the number of rows the (last) statement changed.
    int execute(const QString &sql, const SqlArgs &args = {});
    SqlRows rawQuery(const QString &sql, const SqlArgs &args = {});
    // The rows of a query one at a time, in one row object whose values change from row to
    // row: for reads of a whole table, which would otherwise build every row at once.
    void forEachRow(
        const QString &sql, const SqlArgs &args, const std::function<void(const SqlRow &)> &each);
    // SELECT columns (all when none) FROM table [WHERE where] [ORDER BY orderBy] [LIMIT n].
    SqlRows query(const QString &table, const QStringList &columns = {}, const QString &where = {},
        const SqlArgs &whereArgs = {}, const QString &orderBy = {},
        std::optional<int> limit = std::nullopt);
    // The new row's id, or 0 when the conflict rule left the table unchanged.
    qint64 insert(const QString &table, const SqlColumnValues &values,
        ConflictRule rule = ConflictRule::none);
    // The id of the row the last INSERT added on this connection.
    qint64 lastInsertRowId() const;
    // The number of rows changed.
    int update(const QString &table, const SqlColumnValues &values, const QString &where,
        const SqlArgs &whereArgs);

    int userVersion();
    // SQLite opened the file for reading only (a file the program may not write).
    bool readOnly() const;
    void beginTransaction(const char *mode = "");
    void commit();
    void rollback(); // never throws
    bool inTransaction() const;

    // How long a statement waits for a lock another connection holds before it fails
    // with "database is locked".
    static constexpr int busyTimeoutMs = 5000;
    // Whether an SQLite error code (extended or primary) says another connection holds
    // the lock.
    static bool isLockError(int code);

    // Turns the next COMMIT into a rollback, as SQLite does when a commit is refused.
    void failNextCommitForTesting();

private:
    // A compiled statement and the names of its result columns.
    struct Compiled
    {
        std::unique_ptr<SQLite::Statement> statement;
        QStringList columnNames;
    };

    // The texts of the cache are few and differ in length or in a few of their characters;
    // hashing the whole text (hundreds of characters) on every run cost more than the run of
    // a small statement.
    struct SqlTextHash
    {
        size_t operator()(const QString &sql) const noexcept;
    };
    using Statements = std::unordered_map<QString, Compiled, SqlTextHash>;

    SqliteConnection(QString path, std::unique_ptr<SQLite::Database> db);
    int runStatement(const QString &sql, const SqlArgs &args, SqlRows *rows,
        const std::function<void(const SqlRow &)> *each = nullptr);
    Statements::node_type takeStatement(const QString &sql);
    void keepStatement(Statements::node_type compiled);

    QString m_path;
    std::unique_ptr<SQLite::Database> m_db;
    // Compiled statements by their text, reused because compiling costs far more than
    // running the small lookups and inserts of a scan. Declared after m_db so they are
    // finalised before the database closes.
    Statements m_statements;
    bool m_failNextCommit = false;
};
