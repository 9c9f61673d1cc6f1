#include "core/errors.h"
#include "core/money.h"
#include "corefixture.h"
#include "data/listdefinitions.h"
#include "data/schema.h"
#include "data/server.h"
#include "data/work.h"
#include "ledger/backup.h"
#include "ledger/check.h"
#include "ledger/members.h"
#include "ledger/orders.h"
#include "ledger/returns.h"
#include "ledger/settlement.h"
#include "ledger/shifts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

// A shop on a database server: its tables made by initdb, the connection file of a till's folder,
// and several tills selling and paying at the same moment.
class TestServer : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void initdbMakesTheLedgerOnAnEmptyDatabaseOnly();
    void serverKeepsTheRulesOfTheFiles();
    void addressesAndConnectionFile();
    void aLostConnectionIsOpenedAgainAndNothingStoredTwice();
    void theServerBreaksATransactionOffAndItRunsAgain();
    void tillsAtOnceNeverSellTwiceNorPayTwice();
    void tillsAtOnceReturnEachLineOnce();
    void tillsAtOnceRunTheirOwnShiftsThatAddUpToTheDay();
    void theCheckFindsOnTheServerWhatItFindsInFiles();
    void migrateCopiesAShopAndVerifiesIt();
    void toolsExportAndImportOnAServerAsOnFiles();
};

namespace {

QString tool(const QString& name) {
    return qEnvironmentVariable("LEDGER_BIN_DIR") + QLatin1Char('/') + name;
}

struct Run {
    int code = -1;
    QString out;
    QString err;
};

Run run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(120000))
        return {};
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

// The numbers a till printed, by the word before each ("sold 3 refused 7" → sold: 3, refused: 7).
QMap<QString, int> counts(const QString& line) {
    QMap<QString, int> result;
    static const QRegularExpression pair(QStringLiteral("(\\w+) (\\d+)"));
    for (auto it = pair.globalMatch(line); it.hasNext();) {
        const auto m = it.next();
        result[m.captured(1)] = m.captured(2).toInt();
    }
    return result;
}

// Writes to the business file of a folder as another tool would, checks of the columns off.
void writeFile(const QString& folder, const QStringList& statements) {
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "file");
        db.setDatabaseName(QDir(folder).filePath(Db::BusinessFile));
        QVERIFY(db.open());
        Db::exec(db, "PRAGMA ignore_check_constraints = ON");
        for (const QString& sql : statements)
            Db::exec(db, sql);
        db.close();
    }
    QSqlDatabase::removeDatabase("file");
}

// The server process of the till's connection.
qint64 tillBackend() {
    return Db::scalar(Db::business(), "select pg_backend_pid()").toLongLong();
}

// Ends the till's server process from another connection, as an administrator or a restart of
// the server does, and waits until it is gone.
void endTill(const QSqlDatabase& other) {
    QVERIFY(Db::scalar(other, "select pg_terminate_backend(:p, 10000)", {{":p", tillBackend()}}).toBool());
}

// What the fixture's ledger holds: orders, lines, stock-out records and the stock of a product.
QString holdings(qint64 product) {
    return QStringLiteral("%1 orders %2 lines %3 records stock %4")
        .arg(CoreFixture::scalar("select count(*) from aa").toInt())
        .arg(CoreFixture::scalar("select count(*) from ak").toInt())
        .arg(CoreFixture::scalar("select count(*) from ae").toInt())
        .arg(CoreFixture::scalar("select b4::text from ab where bid = :p", {{":p", product}}).toString());
}

// Stops the test's hook whatever the test's end.
struct HookGuard {
    ~HookGuard() { Db::Work::setStatementHook({}); }
};

} // namespace

void TestServer::initTestCase() {
    if (!CoreFixture::onServer())
        QSKIP("needs the test server (LEDGER_TEST_SERVER)");
}

void TestServer::initdbMakesTheLedgerOnAnEmptyDatabaseOnly() {
    CoreFixture f;
    const QString url = f.emptyServerDatabase();
    QTemporaryDir till;
    const QString folder = till.filePath("kasse2");
    const Run made = run(tool("vandrel-ledger-initdb"), {"--server", url, folder});
    QCOMPARE(made.err, QString());
    QCOMPARE(made.code, 0);

    // The folder points at the server; no password is written, and only its owner reads it.
    const Server::Address address = Server::parseUrl(url);
    QCOMPARE(Server::readConf(folder), address);
    QFile conf(QDir(folder).filePath(Server::ConfFile));
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(conf.readAll()).split('\n', Qt::SkipEmptyParts).size(), 4);
    QCOMPARE(conf.permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QVERIFY(Server::usesServer(folder));
    QVERIFY(QFileInfo::exists(QDir(folder).filePath("print")));

    {
        QSqlDatabase db = Server::open("check", address);
        QCOMPARE(Server::schemaProblem(db), QString());
        for (const auto& [table, entries] : Schema::defaultLists())
            QCOMPARE(Db::scalar(db, QStringLiteral("select count(*) from %1").arg(table)).toInt(),
                     entries.size());
        QCOMPARE(Db::scalar(db, "select run from a5 where ids = 8").toString(), QStringLiteral("0"));
        // The newest first entry is inserted last: a list shows it on top.
        QCOMPARE(Db::scalar(db, "select z1 from a3 order by zid desc limit 1").toString(),
                 QStringLiteral("个"));
    }
    Db::closeConnection("check");

    // A database that has the ledger already is never written over.
    const Run again = run(tool("vandrel-ledger-initdb"), {"--server", url});
    QCOMPARE(again.code, 1);
    QVERIFY2(again.err.contains("不会覆盖"), qPrintable(again.err));
    // A further till's folder for the ledger that is there.
    const QString second = till.filePath("kasse3");
    QCOMPARE(run(tool("vandrel-ledger-initdb"), {"--server", url, second}).code, 0);
    QCOMPARE(Server::readConf(second), address);
    // A folder with files of its own is not turned into a till of the server.
    Schema::createDatabaseFiles(till.filePath("laden"));
    QCOMPARE(run(tool("vandrel-ledger-initdb"), {"--server", url, till.filePath("laden")}).code, 1);
    QVERIFY(!Server::usesServer(till.filePath("laden")));
    QCOMPARE(run(tool("vandrel-ledger-initdb"), {"--server", "http://example/x"}).code, 1);
    QCOMPARE(run(tool("vandrel-ledger-initdb"), {}).code, 2);
}

void TestServer::serverKeepsTheRulesOfTheFiles() {
    CoreFixture f;
    // A time that is no "yyyy-MM-dd HH:mm:ss", and a number that is no number, are refused.
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             CoreFixture::exec("insert into aa (a1) values ('2026-12-9 10:30')"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, CoreFixture::exec("insert into aa (a1) values ('today')"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, CoreFixture::exec("insert into ab (b3, b4) values ('x', 'abc')"));
    QVERIFY_THROWS_EXCEPTION(DatabaseError, CoreFixture::exec("insert into ab (b3, b8) values ('x', '')"));
    // Amounts are exact decimals.
    const qint64 p = CoreFixture::product("盐", "3", "0.1");
    CoreFixture::exec("update ab set b9 = b9 + 0.2 where bid = :a", {{":a", p}});
    QCOMPARE(CoreFixture::scalar("select b9 = 0.5 from ab where bid = :a", {{":a", p}}).toBool(), true);

    // Keys are never handed out twice, not even the key of a deleted last row.
    const qint64 first = CoreFixture::insert("insert into aa (a2) values ('未结算')");
    CoreFixture::exec("delete from aa where aid = :a", {{":a", first}});
    const qint64 second = CoreFixture::insert("insert into aa (a2) values ('未结算')");
    QVERIFY(second > first);
    // The same after a restart of the till.
    f.reopen();
    CoreFixture::exec("delete from aa");
    QVERIFY(CoreFixture::insert("insert into aa (a2) values ('未结算')") > second);
    // Two products never share a barcode.
    CoreFixture::exec("update ab set b13 = '6901234567892' where bid = :a", {{":a", p}});
    QVERIFY_THROWS_EXCEPTION(DatabaseError,
                             CoreFixture::exec("insert into ab (b3, b13) values ('y', '6901234567892')"));
}

void TestServer::addressesAndConnectionFile() {
    const Server::Address tcp = Server::parseUrl("postgresql://kasse@192.168.1.10:5433/laden");
    QCOMPARE(tcp.host, QStringLiteral("192.168.1.10"));
    QCOMPARE(tcp.port, 5433);
    QCOMPARE(tcp.database, QStringLiteral("laden"));
    QCOMPARE(tcp.user, QStringLiteral("kasse"));
    QCOMPARE(Server::parseUrl(tcp.url()), tcp);
    const Server::Address socket =
        Server::parseUrl("postgresql://kasse@/laden?host=/run/postgresql&port=5434");
    QCOMPARE(socket.host, QStringLiteral("/run/postgresql"));
    QCOMPARE(socket.port, 5434);
    QCOMPARE(Server::parseUrl(socket.url()), socket);
    QCOMPARE(Server::parseUrl("postgresql://kasse@server/laden").port, 5432);
    // An address with a password is refused, and no message repeats the password, also where the
    // address is wrong in other ways.
    for (const char* withPassword :
         {"postgresql://kasse:S3cretPW@server/laden", "postgresql://kasse:S3cretPW@server:0/laden",
          "postgres://kasse:S3cret@PW@server:99999/laden", "postgresql://kasse:S3cretPW@/"}) {
        try {
            Server::parseUrl(QLatin1String(withPassword));
            QFAIL(withPassword);
        } catch (const Refused& e) {
            QVERIFY2(!e.text().contains("S3cret") && e.text().contains("postgres"), qPrintable(e.text()));
        }
    }
    QVERIFY(Server::withoutPassword("postgresql://kasse:S3cretPW@server/laden") ==
            "postgresql://kasse@server/laden");
    // A password given in the password dialog stays in memory: the connection file never has it.
    Server::Address secret = Server::parseUrl("postgresql://kasse@server/laden");
    secret.password = QStringLiteral("geheim");
    QTemporaryDir dir;
    Server::writeConf(dir.path(), secret);
    QFile conf(dir.filePath(Server::ConfFile));
    QVERIFY(conf.open(QIODevice::ReadOnly));
    QVERIFY(!conf.readAll().contains("geheim"));
    QCOMPARE(Server::readConf(dir.path()).password, QString());
    QCOMPARE(Server::readConf(dir.path()).host, QStringLiteral("server"));

    for (const char* wrong : {"laden", "mysql://kasse@server/laden", "postgresql://server/laden",
                              "postgresql://kasse@server/", "postgresql://kasse@server:0/laden"})
        QVERIFY_THROWS_EXCEPTION(Refused, Server::parseUrl(QLatin1String(wrong)));
    QFile incomplete(dir.filePath(Server::ConfFile));
    QVERIFY(incomplete.open(QIODevice::WriteOnly | QIODevice::Truncate));
    incomplete.write("host=server\nuser=kasse\n");
    incomplete.close();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, Server::readConf(dir.path()));
    QVERIFY(!Server::usesServer(QDir(dir.path()).filePath("nothing")));
}

void TestServer::aLostConnectionIsOpenedAgainAndNothingStoredTwice() {
    CoreFixture f;
    HookGuard guard;
    const qint64 salt = CoreFixture::product("盐", "10", "2");
    const QString database = Server::parseUrl(f.serverUrl()).database;
    // Another connection, to the server's own database: a database cannot shut itself out.
    Server::Address elsewhere = Server::parseUrl(f.serverUrl());
    elsewhere.database = QStringLiteral("postgres");
    QSqlDatabase other = Server::open("other", elsewhere);
    QSignalSpy reconnected(&Db::Announcer::instance(), &Db::Announcer::reconnected);
    QSignalSpy disconnected(&Db::Announcer::instance(), &Db::Announcer::disconnected);
    const Currency one = Currency::parse("1");

    // The connection lost before the first statement, in the middle, just before the commit: the
    // attempt is rolled back with it, the connection opened again and the sale made once.
    int sales = 0;
    for (int stage : {1, 3, 0}) {
        int ended = 0;
        Db::Work::setStatementHook([&](int at) {
            if (at == stage && ended == 0) {
                ++ended;
                endTill(other);
            }
        });
        const Orders::LineAdded sale = Orders::addLine(0, salt, one);
        ++sales;
        QCOMPARE(ended, 1);
        QCOMPARE(Db::Work::attempts(), 2);
        QCOMPARE(sale.amountDue.toString(), QStringLiteral("2"));
        QCOMPARE(holdings(salt),
                 QStringLiteral("%1 orders %1 lines %1 records stock %2").arg(sales).arg(10 - sales));
    }
    QCOMPARE(reconnected.size(), 3);

    // The reply to the commit lost with the connection: the server says the commit went through,
    // and the sale is not made a second time.
    Db::Work::setStatementHook([&](int at) {
        if (at == -1 && Db::Work::attempts() == 1) {
            endTill(other);
            throw DatabaseError("server closed the connection unexpectedly", QString());
        }
    });
    const Orders::LineAdded answered = Orders::addLine(0, salt, one);
    ++sales;
    QCOMPARE(Db::Work::attempts(), 1);
    QCOMPARE(holdings(salt),
             QStringLiteral("%1 orders %1 lines %1 records stock %2").arg(sales).arg(10 - sales));
    QCOMPARE(CoreFixture::scalar("select max(aid) from aa").toLongLong(), answered.order);
    Db::Work::setStatementHook({});

    // Lost while the till waited: the next operation opens it again.
    endTill(other);
    Settlement::payCash(answered.order, Currency::parse("2"));
    QCOMPARE(Db::Work::attempts(), 2);
    QCOMPARE(CoreFixture::scalar("select a2 from aa where aid = :a", {{":a", answered.order}}).toString(),
             Orders::Settled);
    QCOMPARE(reconnected.size(), 5);
    QCOMPARE(disconnected.size(), 0);

    // A server that cannot be reached again: the cashier is told the sale was not stored, and
    // nothing of it is; once it can, the next sale goes through.
    Server::command(other, QStringLiteral("alter database %1 allow_connections false").arg(database));
    endTill(other);
    try {
        Orders::addLine(0, salt, one);
        QFAIL("a sale without a server was reported as stored");
    } catch (const DatabaseError& e) {
        QVERIFY2(e.text().startsWith(Db::NotStored.section(QLatin1Char('%'), 0, 0)), qPrintable(e.text()));
    }
    QCOMPARE(disconnected.size(), 1);
    Server::command(other, QStringLiteral("alter database %1 allow_connections true").arg(database));
    Orders::addLine(0, salt, one);
    ++sales;
    QCOMPARE(Db::Work::attempts(), 2);
    QCOMPARE(holdings(salt),
             QStringLiteral("%1 orders %1 lines %1 records stock %2").arg(sales).arg(10 - sales));

    // The reply to the commit lost and the server out of reach: nobody can know whether the sale
    // was stored, and the cashier is told so; it is not made again.
    Db::Work::setStatementHook([&](int at) {
        if (at == -1) {
            Server::command(other, QStringLiteral("alter database %1 allow_connections false").arg(database));
            endTill(other);
            throw DatabaseError("server closed the connection unexpectedly", QString());
        }
    });
    try {
        Orders::addLine(0, salt, one);
        QFAIL("a sale whose commit nobody knows was reported as stored");
    } catch (const DatabaseError& e) {
        QCOMPARE(e.code(), Db::Work::OutcomeUnknownCode);
        QVERIFY2(e.text().contains("无法确定"), qPrintable(e.text()));
    }
    Db::Work::setStatementHook({});
    QCOMPARE(Db::Work::attempts(), 1);
    QCOMPARE(disconnected.size(), 2);
    Server::command(other, QStringLiteral("alter database %1 allow_connections true").arg(database));
    Server::reconnect(Db::Business);
    ++sales; // it was
    QCOMPARE(holdings(salt),
             QStringLiteral("%1 orders %1 lines %1 records stock %2").arg(sales).arg(10 - sales));
    other = QSqlDatabase();
    Db::closeConnection("other");
}

void TestServer::theServerBreaksATransactionOffAndItRunsAgain() {
    CoreFixture f;
    HookGuard guard;
    const qint64 tea = CoreFixture::product("茶", "10", "5");
    const Currency one = Currency::parse("1");
    const QString breakOff = QStringLiteral("DO $$ BEGIN RAISE EXCEPTION 'could not serialize access' "
                                            "USING ERRCODE = 'serialization_failure'; END $$");

    // A serialization failure in the middle of the first attempt: the second one is stored.
    Db::Work::setStatementHook([&](int at) {
        if (at == 3 && Db::Work::attempts() == 1)
            Db::exec(Db::business(), breakOff);
    });
    const qint64 order = Orders::addLine(0, tea, one).order;
    QCOMPARE(Db::Work::attempts(), 2);
    QCOMPARE(holdings(tea), QStringLiteral("1 orders 1 lines 1 records stock 9"));

    // One that comes back every time: after the last attempt the cashier is told, nothing stored.
    Db::Work::setStatementHook([&](int at) {
        if (at == 2)
            Db::exec(Db::business(), breakOff);
    });
    try {
        Orders::addLine(order, tea, one);
        QFAIL("a sale the server broke off every time was reported as stored");
    } catch (const DatabaseError& e) {
        QCOMPARE(e.code(), QStringLiteral("40001"));
        QVERIFY2(e.text().startsWith(Db::ServerBusy.section(QLatin1Char('%'), 0, 0)), qPrintable(e.text()));
    }
    QCOMPARE(Db::Work::attempts(), Db::Work::MaxAttempts);
    Db::Work::setStatementHook({});
    QCOMPARE(holdings(tea), QStringLiteral("1 orders 1 lines 1 records stock 9"));

    // A failure after the commit (a list following the change) never makes the sale again.
    const QMetaObject::Connection follower =
        connect(&Db::Announcer::instance(), &Db::Announcer::committed, this,
                [] { throw DatabaseError("could not serialize access", "40001"); });
    QVERIFY_THROWS_EXCEPTION(DatabaseError, Orders::addLine(order, tea, one));
    disconnect(follower);
    QCOMPARE(Db::Work::attempts(), 1);
    QCOMPARE(holdings(tea), QStringLiteral("1 orders 2 lines 2 records stock 8"));

    // A real deadlock: another program holds the order and then wants the product this till holds
    // while it waits for the order. The server breaks the till's attempt off (the other program
    // waits longer before it looks for a deadlock); the till runs it again once the other is done.
    const QString url = f.serverUrl();
    const qint64 till = tillBackend();
    QSemaphore holdsOrder;
    QString rivalError;
    QThread* rival = QThread::create([&] {
        try {
            QSqlDatabase db = Server::open("rival", Server::parseUrl(url));
            Server::command(db, "SET deadlock_timeout = '60s'");
            Server::command(db, "BEGIN");
            Db::exec(db, "select aid from aa where aid = :a for update", {{":a", order}});
            holdsOrder.release();
            // Until the till waits for the order.
            while (
                Db::scalar(db, "select count(*) from pg_locks where pid = :p and not granted", {{":p", till}})
                    .toInt() == 0)
                QThread::msleep(10);
            Db::exec(db, "select bid from ab where bid = :b for update", {{":b", tea}});
            Db::exec(db, "update aa set a4 = '批发' where aid = :a", {{":a", order}});
            Server::command(db, "COMMIT");
        } catch (const LedgerError& e) {
            rivalError = e.text();
        }
        Db::closeConnection("rival");
    });
    rival->start();
    holdsOrder.acquire();
    const Orders::LineAdded added = Orders::addLine(order, tea, one);
    QVERIFY(rival->wait(60000));
    delete rival;
    QCOMPARE(rivalError, QString());
    QCOMPARE(Db::Work::attempts(), 2);
    QCOMPARE(added.amountDue.toString(), QStringLiteral("15"));
    QCOMPARE(holdings(tea), QStringLiteral("1 orders 3 lines 3 records stock 7"));
    QCOMPARE(CoreFixture::scalar("select a4 from aa where aid = :a", {{":a", order}}).toString(),
             QStringLiteral("批发"));
}

void TestServer::tillsAtOnceNeverSellTwiceNorPayTwice() {
    CoreFixture f;
    // Ten products of ten units; prices 1 … 10.
    for (int i = 1; i <= 10; ++i)
        CoreFixture::product(QStringLiteral("商品%1").arg(i), "10", QString::number(i));
    const QString till = tool("vandrel-ledger-till");

    // Four tills try 250 sales each at the same moment.
    QList<QProcess*> tills;
    for (int i = 0; i < 4; ++i) {
        auto* p = new QProcess(this);
        p->start(till, {"sell", f.serverUrl(), "250", QString::number(1000 + i)});
        tills << p;
    }
    QMap<QString, int> sales;
    for (QProcess* p : tills) {
        QVERIFY(p->waitForFinished(240000));
        const QString err = QString::fromLocal8Bit(p->readAllStandardError());
        QCOMPARE(err, QString());
        QCOMPARE(p->exitCode(), 0);
        const auto c = counts(QString::fromLocal8Bit(p->readAllStandardOutput()));
        QCOMPARE(c.value("sold") + c.value("refused"), 250);
        for (auto it = c.begin(); it != c.end(); ++it)
            sales[it.key()] += it.value();
        delete p;
    }
    // Units sold = units that were there; no stock below zero; every sale stored whole (its
    // order, its line, its stock-out record).
    QCOMPARE(sales.value("sold"), 100);
    QCOMPARE(sales.value("failed"), 0);
    QCOMPARE(CoreFixture::scalar("select count(*) from ab where b4 <> 0").toInt(), 0);
    QCOMPARE(CoreFixture::scalar("select count(*) from ab where b9 <> 0").toInt(), 0);
    QCOMPARE(CoreFixture::scalar("select count(*) from aa").toInt(), 100);
    QCOMPARE(CoreFixture::scalar("select sum(cast(k4 as numeric)) from ak").toInt(), 100);
    QCOMPARE(CoreFixture::scalar("select sum(cast(e3 as numeric)) from ae").toInt(), 100);
    QCOMPARE(CoreFixture::scalar("select count(*) from ak, aa where ak.k8 = cast(aa.aid as text)").toInt(),
             100);
    const int due = CoreFixture::scalar("select sum(a5) from aa").toInt();

    // Three cards that together cannot pay everything; two tills pay the same orders in the same
    // order, each from the order's card or, when its balance is too low, in cash.
    for (int card = 1; card <= 3; ++card)
        CoreFixture::insert(
            "insert into aj (j1, j6, j9, j10) values ('会员', '先生', 100, '2026-12-01 08:00:00')");
    QList<QProcess*> payers;
    for (int i = 0; i < 2; ++i) {
        auto* p = new QProcess(this);
        p->start(till, {"pay", f.serverUrl(), "3"});
        payers << p;
    }
    QMap<QString, int> paid;
    for (QProcess* p : payers) {
        QVERIFY(p->waitForFinished(240000));
        QCOMPARE(QString::fromLocal8Bit(p->readAllStandardError()), QString());
        QCOMPARE(p->exitCode(), 0);
        const auto c = counts(QString::fromLocal8Bit(p->readAllStandardOutput()));
        for (auto it = c.begin(); it != c.end(); ++it)
            paid[it.key()] += it.value();
        delete p;
    }
    // Each order paid once: by one till, the other told it was paid already.
    QCOMPARE(paid.value("card") + paid.value("cash"), 100);
    QCOMPARE(paid.value("already"), 100);
    QCOMPARE(paid.value("failed"), 0);
    QVERIFY(paid.value("card") > 0);
    QVERIFY(paid.value("cash") > 0);
    QCOMPARE(CoreFixture::scalar("select count(*) from aa where a2 <> '已结算'").toInt(), 0);
    QCOMPARE(CoreFixture::scalar("select count(*) from aa where a6 <> a5").toInt(), 0);
    QCOMPARE(CoreFixture::scalar("select count(*) from ag").toInt(), paid.value("card"));
    QCOMPARE(CoreFixture::scalar("select count(distinct g5) from ag").toInt(), paid.value("card"));
    QCOMPARE(CoreFixture::scalar("select sum(a6) from aa").toInt(), due);

    // No card below zero, and every card's chain of payments holds: each record's balance is the
    // one before less its amount, from the opening 100 to the card's balance now.
    QCOMPARE(CoreFixture::scalar("select count(*) from aj where j9 < 0").toInt(), 0);
    for (int card = 1; card <= 3; ++card) {
        Currency balance = Currency::parse("100");
        QSqlQuery records = CoreFixture::exec("select g2, g4 from ag where g6 = :c order by gid",
                                              {{":c", QString::number(card)}});
        while (records.next()) {
            balance -= Currency::fromVariant(records.value(0));
            QCOMPARE(Currency::fromVariant(records.value(1)).toString(), balance.toString());
        }
        QCOMPARE(
            Currency::fromVariant(CoreFixture::scalar("select j9 from aj where jid = :c", {{":c", card}}))
                .toString(),
            balance.toString());
    }
    // The ledger's own check agrees: every card chain, every order's lines and stock-out records,
    // the day summary.
    const Ledger::CheckReport report = Ledger::checkLedger(Db::business(), Db::lists());
    QVERIFY2(report.clean(), qPrintable(report.text()));
    QVERIFY2(report.text().contains(QStringLiteral("消费记录 %1 条").arg(paid.value("card"))),
             qPrintable(report.text()));
    QVERIFY2(report.text().contains("出库记录 100 条"), qPrintable(report.text()));
}

namespace {

// Starts the till tool once for each list of arguments, all at the same moment; waits for every one
// and hands back what each printed. A till that wrote an error or failed fails the test.
QStringList runTills(QObject* parent, const QList<QStringList>& runs) {
    QList<QProcess*> tills;
    for (const QStringList& args : runs) {
        auto* p = new QProcess(parent);
        p->start(tool("vandrel-ledger-till"), args);
        tills << p;
    }
    QStringList printed;
    for (QProcess* p : tills) {
        const bool finished = p->waitForFinished(240000);
        const QString err = QString::fromLocal8Bit(p->readAllStandardError());
        printed << QString::fromLocal8Bit(p->readAllStandardOutput()).trimmed();
        const int code = p->exitCode();
        delete p;
        if (!finished || !err.isEmpty() || code != 0) {
            QTest::qFail(qPrintable(QStringLiteral("a till failed (%1): %2").arg(code).arg(err)), __FILE__,
                         __LINE__);
            return {};
        }
    }
    return printed;
}

// Every card's records lead from its opening balance to its balance now, each the one before less
// its amount (a refund's amount is below zero).
void cardChainsHold(const QMap<qint64, Currency>& opening) {
    for (auto it = opening.cbegin(); it != opening.cend(); ++it) {
        Currency balance = it.value();
        QSqlQuery records = CoreFixture::exec("select g2, g4 from ag where g6 = :c order by gid",
                                              {{":c", QString::number(it.key())}});
        while (records.next()) {
            balance -= Currency::fromVariant(records.value(0));
            QCOMPARE(Currency::fromVariant(records.value(1)).toString(), balance.toString());
        }
        QCOMPARE(
            Currency::fromVariant(CoreFixture::scalar("select j9 from aj where jid = :c", {{":c", it.key()}}))
                .toString(),
            balance.toString());
    }
}

} // namespace

void TestServer::tillsAtOnceReturnEachLineOnce() {
    CoreFixture f;
    // Six products of 100; twelve orders of two or three lines, every third with a discount the
    // returns must share to the fen, every second paid from one of two cards.
    QList<qint64> products;
    for (int i = 1; i <= 6; ++i)
        products << CoreFixture::stockedSnack(QStringLiteral("商品%1").arg(i), "食品", "1",
                                              QStringLiteral("%1.33").arg(i));
    QMap<qint64, Currency> opening;
    for (int i = 0; i < 2; ++i)
        opening.insert(Members::create({QStringLiteral("会员%1").arg(i), {}, {}, {}, {}, "先生", {}, {}},
                                       Currency::fromInt(1000)),
                       Currency::fromInt(1000));
    for (int o = 0; o < 12; ++o) {
        Orders::LineAdded added;
        for (int l = 0; l < 2 + o % 2; ++l)
            added = Orders::addLine(added.order, products[(o + l) % 6], Currency::fromInt(1 + (o + l) % 3));
        const Currency collected = o % 3 == 0 ? added.amountDue - Currency::parse("0.07") : added.amountDue;
        if (o % 2)
            Settlement::payByCard(added.order, opening.keys().at(o / 2 % 2), collected);
        else
            Settlement::payCash(added.order, collected);
    }
    const int sold = CoreFixture::scalar("select sum(cast(k4 as numeric)) from ak").toInt();

    // Two tills give back every unit of every line, the same lines in the same order at once.
    const QStringList printed = runTills(this, {{"return", f.serverUrl()}, {"return", f.serverUrl()}});
    QCOMPARE(printed.size(), 2);
    QMap<QString, int> total;
    for (const QString& line : printed)
        for (const auto& [word, n] : counts(line).asKeyValueRange())
            total[word] += n;
    // Each unit came back once in all: by one till, the other refused.
    QCOMPARE(total.value("returned"), sold);
    QCOMPARE(total.value("failed"), 0);
    QCOMPARE(CoreFixture::scalar(
                 "select count(*) from ak left join (select line_id, sum(cast(quantity as numeric)) "
                 "as q from return_lines group by line_id) r on r.line_id = ak.kid "
                 "where coalesce(r.q, 0) <> cast(ak.k4 as numeric)")
                 .toInt(),
             0);
    // The money of each order went back exactly: what it collected, to the fen.
    QCOMPARE(CoreFixture::scalar("select count(*) from aa where round(cast(a6 as numeric) * 10000) <> "
                                 "(select sum(refund) from returns where order_id = aa.aid)")
                 .toInt(),
             0);
    QCOMPARE(
        CoreFixture::scalar("select count(*) from aa where a12 <> :w", {{":w", Returns::Wholly}}).toInt(), 0);
    // The goods of even lines are back in stock; those of odd lines written off stay out.
    QCOMPARE(CoreFixture::scalar("select count(*) from ab where cast(b4 as numeric) + coalesce((select "
                                 "sum(cast(quantity as numeric)) from return_lines where damaged = 1 and "
                                 "product = cast(ab.bid as text)), 0) <> 100")
                 .toInt(),
             0);
    QVERIFY(CoreFixture::scalar("select count(*) from return_lines where damaged = 1").toInt() > 0);
    // The cards have every yuan back, their chains whole.
    cardChainsHold(opening);
    for (auto it = opening.cbegin(); it != opening.cend(); ++it)
        QCOMPARE(Currency::fromVariant(
                     CoreFixture::scalar("select j9 from aj where jid = :c", {{":c", it.key()}})),
                 it.value());
    const Ledger::CheckReport report = Ledger::checkLedger(Db::business(), Db::lists());
    QVERIFY2(report.clean(), qPrintable(report.text()));
}

void TestServer::tillsAtOnceRunTheirOwnShiftsThatAddUpToTheDay() {
    CoreFixture f;
    for (int i = 1; i <= 5; ++i)
        CoreFixture::product(QStringLiteral("商品%1").arg(i), "1000", QString::number(i));
    // Two tills each run a shift of 60 cash sales at the same moment.
    const QStringList printed = runTills(this, {{"shift", f.serverUrl(), "一号机", "100", "60", "7"},
                                                {"shift", f.serverUrl(), "二号机", "50.5", "60", "8"}});
    QCOMPARE(printed.size(), 2);
    static const QRegularExpression said(QStringLiteral("^shift (\\d+) sold 60 expected (\\S+)$"));
    Currency expectedSum;
    QList<qint64> keys;
    for (int i = 0; i < 2; ++i) {
        const QRegularExpressionMatch m = said.match(printed[i]);
        QVERIFY2(m.hasMatch(), qPrintable(printed[i]));
        const qint64 key = m.captured(1).toLongLong();
        keys << key;
        // Each shift's expected cash is its own till's: its float, the cash of the orders settled
        // in it, 10 in and 3 out; counted as expected.
        const Shifts::Figures figures = Shifts::figures(key);
        QCOMPARE(figures.shift.till, QString::fromUtf8(i == 0 ? "一号机" : "二号机"));
        QCOMPARE(figures.cashOrders, 60);
        const Currency cash = Currency::fromScaled(
            CoreFixture::scalar("select sum(round(cast(a6 as numeric) * 10000)) from aa where a10 = :k",
                                {{":k", QString::number(key)}})
                .toLongLong());
        const Currency expected = figures.shift.openingFloat + cash + Currency::fromInt(7);
        QCOMPARE(Currency::parse(m.captured(2)), expected);
        QCOMPARE(figures.shift.expected, std::optional<Currency>(expected));
        QCOMPARE(figures.shift.counted, std::optional<Currency>(expected));
        expectedSum += expected;
    }
    QVERIFY(keys[0] != keys[1]);
    QCOMPARE(CoreFixture::scalar("select count(*) from aa where a10 is null or a11 <> '现金'").toInt(), 0);
    // The day's close adds both tills' shifts.
    const QDate day =
        QDate::fromString(CoreFixture::scalar("select min(day) from shifts").toString(), Qt::ISODate);
    const Shifts::DayClose close = Shifts::dayClose(day);
    QCOMPARE(close.shifts.size(), 2);
    QCOMPARE(close.total.cashOrders, 120);
    QCOMPARE(close.total.shift.openingFloat, Currency::parse("150.5"));
    QCOMPARE(close.total.cashIn, Currency::fromInt(20));
    QCOMPARE(close.total.cashOut, Currency::fromInt(6));
    QCOMPARE(close.total.expected(), expectedSum);
    QCOMPARE(close.total.shift.counted, std::optional<Currency>(expectedSum));
    const Ledger::CheckReport report = Ledger::checkLedger(Db::business(), Db::lists());
    QVERIFY2(report.clean(), qPrintable(report.text()));
}

void TestServer::theCheckFindsOnTheServerWhatItFindsInFiles() {
    CoreFixture f;
    const qint64 salt = CoreFixture::product("盐", "10", "2");
    const qint64 tea = CoreFixture::product("茶", "10", "5");
    const qint64 first = Orders::addLine(0, salt, Currency::parse("2")).order;
    Orders::addLine(first, tea, Currency::parse("1"));
    const qint64 second = Orders::addLine(0, tea, Currency::parse("3")).order;
    Members::Person person;
    person.name = QStringLiteral("王五");
    person.salutation = QStringLiteral("先生");
    const qint64 card = Members::create(person, Currency::parse("50"));
    Members::recharge(card, Currency::parse("20"));
    Settlement::payByCard(second, card, Currency::parse("15"));
    const auto check = [] {
        return Ledger::checkLedger(Db::business(), Db::lists());
    };
    Ledger::CheckReport report = check();
    QVERIFY2(report.clean(), qPrintable(report.text()));
    // What the server keeps itself is said to be left out.
    QVERIFY2(report.text().contains("未检查") && report.text().contains("数据库服务器"),
             qPrintable(report.text()));
    const QString tool = qEnvironmentVariable("LEDGER_BIN_DIR") + "/vandrel-ledger-check";
    Run checked = run(tool, {f.folder()});
    QCOMPARE(checked.err, QString());
    QCOMPARE(checked.code, 0);
    QVERIFY(checked.out.contains("未发现问题"));

    // Changes made behind the program's back, each found.
    CoreFixture::exec("update aa set a5 = a5 + 1 where aid = :a", {{":a", first}});
    CoreFixture::exec("update aj set j9 = j9 + 5 where jid = :c", {{":c", card}});
    CoreFixture::exec("insert into ak (k3, k4, k6, k7, k8) values ('盐', '1', '2', :p, '999')",
                      {{":p", salt}});
    CoreFixture::exec("update ae set e3 = '4' where e11 = :o and e1 = :p",
                      {{":o", QString::number(first)}, {":p", QString::number(salt)}});
    CoreFixture::exec("update ae_day set qty = qty + 10000");
    CoreFixture::exec("update ag set g3 = '2026-13-09 10:30:00'");
    report = check();
    QStringList titles;
    for (const Ledger::CheckProblem& p : report.problems)
        titles << p.title;
    const QString all = titles.join('\n');
    QVERIFY2(all.contains(QStringLiteral("订单 %1 的应收金额 10 与明细合计 9 不符").arg(first)),
             qPrintable(all));
    QVERIFY2(all.contains(QStringLiteral("会员卡 %1 的卡中余额 60 与最后一笔记录").arg(card)),
             qPrintable(all));
    QVERIFY2(all.contains("1 条订单明细属于不存在的订单 '999'"), qPrintable(all));
    QVERIFY2(
        all.contains(QStringLiteral("订单 %1 中产品 %2 的出库数量 4 与明细数量 2 不符").arg(first).arg(salt)),
        qPrintable(all));
    QVERIFY2(all.contains("天的出库汇总与出库记录不符（2026-12-09）"), qPrintable(all));
    QVERIFY2(all.contains("消费记录的消费时间（g3）有 1 行不是"), qPrintable(all));
    QCOMPARE(report.problems.size(), 6);
    QCOMPARE(report.fixableOrders(), QList<qint64>({first}));
    checked = run(tool, {f.folder()});
    QCOMPARE(checked.code, 1);
    QVERIFY(checked.out.contains("发现 6 个问题"));

    // The certain fix on the server.
    QCOMPARE(Ledger::fixAmountsDue(report.fixableOrders()), 1);
    QCOMPARE(check().problems.size(), 5);
}

void TestServer::migrateCopiesAShopAndVerifiesIt() {
    CoreFixture f;
    QTemporaryDir shop;
    Schema::createDatabaseFiles(shop.path());
    writeFile(shop.path(),
              {"insert into ab (b3, b4, b8, b9) values ('牛肉干 250g', 3, 0.1, 0.3)",
               "insert into ab (b3, b4, b8, b9, b13) values ('可乐', 2.5, 12345678.9012, 30864197.253, "
               "'6901234567892')",
               "insert into aa (a1, a2, a4, a5) values ('2026-12-01 09:00:00', '未结算', '普通订单', 7.25)",
               // an order of an older version without its amount
               "insert into aa (a1, a2, a4, a5) values ('2026-12-02 09:00:00', '未结算', '普通订单', '')",
               "insert into aa (a1, a2) values ('2026-12-03 09:00:00', '未结算')",
               "delete from aa where aid = 3",
               "insert into ak (k3, k4, k6, k8) values ('牛肉干 250g', '2', '0.1', '1')",
               // the operators and a role of the owner's come along, their PINs' hashes unchanged
               "insert into operators (name, role, pin) values ('王店主', '店主', "
               "'$argon2id$v=19$m=65536,t=2,p=1$x$y')",
               "insert into operators (name, role, pin, failures, last_failure) "
               "values ('小李', '领班', '$argon2id$v=19$m=65536,t=2,p=1$a$b', 3, '2026-12-09 10:00:00')",
               "insert into roles (name, rights) values ('领班', 'sell,discount')"});
    const QString url = f.emptyServerDatabase();
    const Run copied = run(tool("vandrel-ledger-migrate"), {shop.path(), url});
    QCOMPARE(copied.err, QString());
    QCOMPARE(copied.code, 0);
    QVERIFY(copied.out.contains("copied and verified"));
    QVERIFY(copied.out.contains("aa: 2 rows"));
    {
        QSqlDatabase db = Server::open("copy", Server::parseUrl(url));
        QCOMPARE(Server::schemaProblem(db), QString());
        QSqlQuery products = Db::exec(db, "select bid, b3, b4, b8::text, b9::text, b13 from ab order by bid");
        QStringList rows;
        while (products.next())
            rows << QStringList{products.value(0).toString(), products.value(1).toString(),
                                products.value(2).toString(), products.value(3).toString(),
                                products.value(4).toString(), products.value(5).toString()}
                        .join('|');
        QCOMPARE(rows, QStringList({"1|牛肉干 250g|3|0.1|0.3|",
                                    "2|可乐|2.5|12345678.9012|30864197.253|6901234567892"}));
        QCOMPARE(Db::scalar(db, "select count(*) from aa where a5 is null").toInt(), 1);
        // The pick lists and the settings row come from the files, not twice.
        QCOMPARE(Db::scalar(db, "select count(*) from a3").toInt(), 10);
        QCOMPARE(Db::scalar(db, "select count(*) from a5").toInt(), 1);
        QSqlQuery staff =
            Db::exec(db, "select id, name, role, pin, failures, last_failure from operators order by id");
        QStringList operators;
        while (staff.next()) {
            QStringList row;
            for (int i = 0; i < 6; ++i)
                row << staff.value(i).toString();
            operators << row.join('|');
        }
        QCOMPARE(operators,
                 QStringList({"1|王店主|店主|$argon2id$v=19$m=65536,t=2,p=1$x$y|0|",
                              "2|小李|领班|$argon2id$v=19$m=65536,t=2,p=1$a$b|3|2026-12-09 10:00:00"}));
        QCOMPARE(Db::scalar(db, "select rights from roles where name = '领班'").toString(),
                 QStringLiteral("sell,discount"));
        QCOMPARE(
            Db::scalar(db,
                       "insert into operators (name, role, pin) values ('新人', '收银员', 'h') returning id")
                .toLongLong(),
            qint64(3));
        // Key 3 was given once by the file: the server goes on after it.
        QCOMPARE(Db::scalar(db, "insert into aa (a2) values ('未结算') returning aid").toLongLong(),
                 qint64(4));
    }
    Db::closeConnection("copy");

    // A database that is not empty is refused.
    const Run again = run(tool("vandrel-ledger-migrate"), {shop.path(), url});
    QCOMPARE(again.code, 1);
    QVERIFY2(again.err.contains("不是空的"), qPrintable(again.err));

    // A stored amount that is no number stops the copy, names its row, and leaves nothing.
    writeFile(shop.path(), {"update ab set b4 = 'viel' where bid = 2"});
    const QString other = f.emptyServerDatabase();
    const Run failed = run(tool("vandrel-ledger-migrate"), {shop.path(), other});
    QCOMPARE(failed.code, 1);
    QVERIFY2(failed.err.contains("bid 为 2") && failed.err.contains("b4"), qPrintable(failed.err));
    QVERIFY(!failed.out.contains("verified"));
    {
        QSqlDatabase db = Server::open("other", Server::parseUrl(other));
        QCOMPARE(Server::ledgerTablesPresent(db), 0);
    }
    Db::closeConnection("other");
}

void TestServer::toolsExportAndImportOnAServerAsOnFiles() {
    CoreFixture f;
    // The demo shop in files, copied onto the server, and a till's folder that names the server.
    QTemporaryDir files, till, out;
    const Run demo = run(tool("vandrel-ledger-demo"), {files.path()});
    QVERIFY2(demo.code == 0, qPrintable(demo.err));
    const QString url = f.emptyServerDatabase();
    const Run copied = run(tool("vandrel-ledger-migrate"), {files.path(), url});
    QVERIFY2(copied.code == 0, qPrintable(copied.err));
    Server::writeConf(till.path(), Server::parseUrl(url));

    // Every list, as each format writes it (the suffix chooses the format), the same from both.
    auto exported = [&](const QString& folder, const QString& list, const QString& file) {
        const Run r = run(tool("vandrel-ledger-export"), {folder, list, "-o", file});
        if (r.code != 0)
            return QByteArray("failed: ") + r.err.toUtf8();
        QFile read(file);
        return read.open(QIODevice::ReadOnly) ? read.readAll() : QByteArray("unreadable");
    };
    for (const ListDefinition& list : ListDefinitions::all()) {
        const QString fromFiles = out.filePath(list.name + "-files.csv");
        const QByteArray expected = exported(files.path(), list.name, fromFiles);
        QVERIFY2(!expected.startsWith("failed"), expected.constData());
        QCOMPARE(exported(till.path(), list.name, out.filePath(list.name + "-server.csv")), expected);
    }
    // The .xlsx of the products through the program's own import: both shops take it alike.
    const QString sheet = out.filePath("products.xlsx");
    QVERIFY(!exported(till.path(), "products", sheet).startsWith("failed"));
    QFile csv(out.filePath("new.csv"));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("大类,产品名称,单位,销售价,库存量,条码\n食品,新到的茶叶,盒,38.5,12,6900000000017\n饮料,"
              "新到的咖啡,袋,19.9,3,\n");
    csv.close();
    for (const QString& folder : {files.path(), till.path()}) {
        const Run imported = run(tool("vandrel-ledger-import"), {folder, "products", csv.fileName()});
        QVERIFY2(imported.code == 0 && imported.out.contains("已导入 2 行"),
                 qPrintable(imported.out + imported.err));
        // The second time every row is a duplicate: refused with the row named, nothing written.
        const Run twice = run(tool("vandrel-ledger-import"), {folder, "products", csv.fileName()});
        QCOMPARE(twice.code, 1);
        QVERIFY2(twice.out.contains("第 2 行"), qPrintable(twice.out));
    }
    QCOMPARE(exported(till.path(), "products", out.filePath("after-server.csv")),
             exported(files.path(), "products", out.filePath("after-files.csv")));

    // Log rows another till wrote (a server's carry no hash: its triggers guard them).
    {
        QSqlDatabase other = Server::open(QStringLiteral("another_till"), Server::parseUrl(url));
        for (int i = 1; i <= 3; ++i)
            Db::exec(other, QStringLiteral(
                                "insert into oplog (logged_at, till_name, operator_name, action, touched) "
                                "values ('2026-12-10 09:0%1:00', '2号台', '李明', '加产品', '订单 %1')")
                                .arg(i));
    }
    Db::closeConnection(QStringLiteral("another_till"));

    // The server's ledger backed up by the tool: verified, and it opens as a shop in files whose
    // lists are the server's cell for cell and whose check (its log's chain too) is clean.
    const Run backup = run(tool("vandrel-ledger-backup"), {till.path()});
    QVERIFY2(backup.code == 0, qPrintable(backup.out + backup.err));
    const QList<Backups::Backup> made = Backups::list(QDir(till.path()).filePath(QStringLiteral("backup")));
    QCOMPARE(made.size(), 1);
    QVERIFY2(made.first().verified, qPrintable(made.first().problem));
    QCOMPARE(made.first().reason, QStringLiteral("服务器备份"));
    QTemporaryDir opened;
    for (const QString& file : {Db::BusinessFile, Db::ListsFile})
        QVERIFY(QFile::copy(QDir(made.first().folder).filePath(file), QDir(opened.path()).filePath(file)));
    const Run check = run(tool("vandrel-ledger-check"), {opened.path()});
    QVERIFY2(check.code == 0, qPrintable(check.out + check.err));
    for (const ListDefinition& list : ListDefinitions::all())
        QCOMPARE(exported(opened.path(), list.name, out.filePath(list.name + "-backup.csv")),
                 exported(till.path(), list.name, out.filePath(list.name + "-now.csv")));
    // Nothing of the scratch copy stays in the working folder.
    QCOMPARE(QDir(till.path()).entryList({".server-snapshot-*"}, QDir::AllEntries | QDir::Hidden).size(), 0);

    // A server that cannot be reached: no backup, said so.
    QTemporaryDir nowhere;
    Server::writeConf(nowhere.path(),
                      Server::parseUrl(QStringLiteral("postgresql://nobody@127.0.0.1:1/none")));
    const Run unreachable = run(tool("vandrel-ledger-backup"), {nowhere.path()});
    QCOMPARE(unreachable.code, 2);
    QVERIFY(!QDir(nowhere.path()).exists(QStringLiteral("backup")) ||
            QDir(QDir(nowhere.path()).filePath(QStringLiteral("backup"))).isEmpty());
}

QTEST_GUILESS_MAIN(TestServer)
#include "tst_server.moc"
