// The database link's life (one connection per data source, a new object
// after a failed connect) over a recording stand-in of the link library, and
// the user id and password kept for it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/datalinks/database_link.h"
#include "tests/unit/compiler/section_test_support.h"

namespace {

// What the link library was asked to do.
struct Calls {
    int32_t init = 0, dsrc = 0, end = 0;
    // Makes fake_init hand out 0, the value that stands for no object.
    bool refuse_objects = false;
    std::vector<std::string> sources;
    std::string user, password;
};
Calls g_calls;
// SetUp does not reset this, so object numbers go on rising from test to test.
int32_t g_next_object = 0;

// A refused request is counted too, so init tells how often an object was asked for, not how many
// were made.
void fake_init(int32_t& link) { link = g_calls.refuse_objects ? 0 : ++g_next_object; ++g_calls.init; }
void fake_dsrc(int32_t&, const char* source, const char* user, const char* password, int32_t& status,
               char* message, int32_t length) {
    ++g_calls.dsrc;
    g_calls.sources.emplace_back(source);
    g_calls.user = user;
    g_calls.password = password;
    status = 0;
    // BAD is the one source that refuses; any other name connects.
    if (std::string(source) == "BAD") {
        status = 1;
        std::strncpy(message, "no such source", static_cast<size_t>(length));
    }
}
void fake_end(int32_t& link) {
    ++g_calls.end;
    link = 0;
}

class DatabaseLink : public SectionEngine {
protected:
    void SetUp() override {
        SectionEngine::SetUp();
        g_calls = Calls{};
        saved_ = ODBC_LIBRARY();
        ODBC_LIBRARY().init = fake_init;
        ODBC_LIBRARY().dsrc = fake_dsrc;
        ODBC_LIBRARY().end = fake_end;
    }
    void TearDown() override {
        ODBC_CLOSE(st());
        ODBC_LIBRARY() = saved_;
        SectionEngine::TearDown();
    }
    int32_t open(const std::string& source) {
        int32_t status = -1;
        ODBC_OPEN(work(), st(), source.data(), static_cast<int32_t>(source.size()), status);
        return status;
    }
    ODBC_LINK_CALLS saved_{};
};

TEST_F(DatabaseLink, OneSourceConnectsOnceAnotherEndsTheLinkFirst) {
    EXPECT_EQ(open("SRC"), 0);
    EXPECT_EQ(open("SRC"), 0);
    EXPECT_EQ(g_calls.init, 1);
    EXPECT_EQ(g_calls.dsrc, 1);
    EXPECT_EQ(g_calls.end, 0);
    // A name that differs only in case is another source.
    EXPECT_EQ(open("src"), 0);
    EXPECT_EQ(g_calls.end, 1);
    // The new source needs a new object, so the old one is ended and a second is made.
    EXPECT_EQ(g_calls.init, 2);
    EXPECT_EQ(g_calls.sources, (std::vector<std::string>{"SRC", "src"}));
    ODBC_CLOSE(st());
    EXPECT_EQ(g_calls.end, 2);
    EXPECT_EQ(st().ODBCLINKW, 0);
    EXPECT_EQ(st().DSNAMELEN, 0);
}

TEST_F(DatabaseLink, AFailedConnectEndsItsObjectAndTheNextOpenStartsAfresh) {
    EXPECT_EQ(open("BAD"), ODBC_OPEN_REFUSED);
    EXPECT_EQ(std::string(st().ERRTXT2, 14), "no such source");
    EXPECT_EQ(g_calls.end, 1);
    EXPECT_EQ(st().ODBCLINKW, 0);
    // With the source name cleared, the next open of BAD cannot be taken for a link that already
    // exists. It makes a second object and tries again.
    EXPECT_EQ(st().DSNAMELEN, 0);
    EXPECT_EQ(open("BAD"), ODBC_OPEN_REFUSED);
    EXPECT_EQ(g_calls.init, 2);
    EXPECT_EQ(open("SRC"), 0);
    EXPECT_EQ(g_calls.init, 3);
}

TEST_F(DatabaseLink, NoLinkObjectIsReportedAndLeavesTheWordClear) {
    EXPECT_EQ(open("SRC"), 0);
    g_calls.refuse_objects = true;
    // The open link to SRC is ended first, then no new object is given. The connect is not
    // reached, so dsrc stays at 1.
    EXPECT_EQ(open("OTHER"), ODBC_OPEN_NO_OBJECT);
    EXPECT_EQ(st().ODBCLINKW, 0);
    EXPECT_EQ(std::string(st().ERRTXT2, 37), "Could not initialize database object.");
    EXPECT_EQ(g_calls.dsrc, 1);
}

TEST_F(DatabaseLink, UserAndPasswordReachTheConnectAndAreWipedAtEngineEnd) {
    char user[128] = "analyst", password[128] = "s3cret";
    // The 1 stores the user and password; a 0, as in the next test, copies them out.
    DBUSER(st(), 1, user, password);
    EXPECT_EQ(open("SRC"), 0);
    EXPECT_EQ(g_calls.user, "analyst");
    EXPECT_EQ(g_calls.password, "s3cret");
    ODBC_ENGINE_END(st());
    EXPECT_EQ(st().ODBCPWDLEN, 0);
    // Looks at the characters themselves, since a length of 0 alone would not show that they were
    // overwritten.
    EXPECT_EQ(std::string(st().ODBCPWD, 6), std::string(6, '\0'));
    EXPECT_EQ(st().ODBCLINKW, 0);
}

TEST_F(DatabaseLink, DbuserKeepsAtMost127CharactersAndAnEmptyName) {
    // Of the 200 characters 127 are kept, which leaves room for a terminator in a buffer of 128.
    std::string long_name(200, 'u');
    long_name.push_back('\0');
    char password[128] = "";
    DBUSER(st(), 1, long_name.data(), password);
    EXPECT_EQ(st().ODBCUSERLEN, 127);
    EXPECT_EQ(st().ODBCPWDLEN, 0);
    char user[128] = "", empty[128] = "";
    DBUSER(st(), 1, user, empty);
    EXPECT_EQ(st().ODBCUSERLEN, 0);
    char out_user[128], out_password[128];
    // Filled with another character first, so that the terminator found below must come from the
    // call.
    std::memset(out_user, 'x', sizeof out_user);
    DBUSER(st(), 0, out_user, out_password);
    EXPECT_EQ(out_user[0], '\0');
    EXPECT_EQ(out_password[0], '\0');
}

}  // namespace
