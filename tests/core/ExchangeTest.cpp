// The whole exchange against a scripted journal peer on 127.0.0.1.
#include <gtest/gtest.h>

#include "Failure.h"
#include "PostAndBind.h"
#include "SocketTransport.h"
#include "Text.h"
#include "support/FakeList.h"
#include "support/ScriptedPeer.h"

namespace tabeliks {
namespace {

using testing::FakeList;
using testing::Item;
using testing::ScriptedPeer;

// Builds a complete 200 reply whose Content-Length is the body's byte count. By default it is
// labelled as UTF-8 JSON.
std::string JsonAnswer(const std::string& body, const std::string& type = "application/json; charset=utf-8") {
    return "HTTP/1.1 200 OK\r\nContent-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// Each fake list starts with a single "old" item with id 99, so a test can tell a list that was
// replaced from one that was left alone.
struct Screen {
    FakeList combo;
    FakeList checks;
    FakeList other;
    testing::FakeForm form;
    SocketTransport transport;
    testing::Cp1251Only codePages;
    // peers is declared last, so transport, form and codePages are already constructed when it is
    // built from them.
    ExchangePeers peers{transport, form, codePages, {}, u','};

    Screen() {
        // ListBox9 carries tag 7, which matches neither list tag. Rows use it to check that a
        // control of another kind is left untouched.
        form.components = {{u"ComboBox1", {kComboListTag, &combo}},
                           {u"CheckListBox1", {kCheckListTag, &checks}},
                           {u"ListBox9", {7, &other}}};
        for (FakeList* list : {&combo, &checks, &other}) list->Append(u"old", 99);
    }

    // The failure's message, empty when the exchange succeeded.
    std::u16string Post(const ScriptedPeer& peer, std::u16string_view request, std::u16string_view control,
                        int textColumn, int idColumn) {
        // Posts to the peer's URL as form Form1. A Failure becomes the returned message, while any
        // other exception escapes and fails the test.
        try {
            PostAndBind(peers, request, control, textColumn, idColumn, u"Form1", FromAscii(peer.Url()));
        } catch (const Failure& f) {
            return f.Message();
        }
        return {};
    }
};

// Requests are written as |key=value| pairs. The tests below expect them sent form-urlencoded,
// joined by "&".
const std::u16string kSchedule = u"|name=DO_Schedule| |P1=2016-09-30| |P2=17|";
const std::u16string kPeople =
    u"|name=DO_LIST_people| |PGID=301| |PRDATA=2016-09-30| |PSAVE_PC=\"PC-07 (teacher7)\"| |PSAVE_MID=17|";
const std::u16string kMark = u"|name=u_do_group_visit| |P2=5001| |P1=1|";

// Columns are positions within each answer object. With text column 2 and id column 3, "c"
// supplies the item text and "d" its id.
TEST(Exchange, SendsTheExactRequestAndFillsTheLessons) {
    Screen screen;
    ScriptedPeer peer(JsonAnswer(R"({"DO_Schedule":[{"a":1,"b":2,"c":"08:30 Алгебра","d":301},)"
                                 R"({"a":1,"b":2,"c":"10:10 Физика","d":302}]})"));
    EXPECT_EQ(screen.Post(peer, kSchedule, u"ComboBox1", 2, 3), u"");
    const std::string body = "name=DO_Schedule&P1=2016-09-30&P2=17";
    // The exact request bytes, header order included. Content-Length 36 is the body:
    // "name=DO_Schedule" has 16 bytes, "&P1=2016-09-30" has 14, and "&P2=17" has 6.
    EXPECT_EQ(peer.Requests(), std::vector<std::string>{
                                   "POST /answer.php HTTP/1.0\r\n"
                                   "Connection: keep-alive\r\n"
                                   "Content-Type: application/x-www-form-urlencoded\r\n"
                                   "Content-Length: 36\r\n"
                                   "Host: 127.0.0.1:" + std::to_string(peer.Port()) + "\r\n"
                                   "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n"
                                   "Accept-Encoding: identity\r\n"
                                   "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
                                   "\r\n" + body});
    EXPECT_EQ(screen.combo.items, (std::vector<Item>{{u"08:30 Алгебра", 301}, {u"10:10 Физика", 302}}));
    // After filling, the combo box has its first lesson selected.
    EXPECT_EQ(screen.combo.selected, 0);
}

// The same person is sent in four encodings. With columns 0 and 1, "n" becomes the text and "id"
// the id, and each row expects the item checked.
TEST(Exchange, PeopleArriveIntactInEveryLabelledCharset) {
    const std::string utf8 = R"({"DO_LIST_people":[{"n":"Иванова Анна","id":5001,"v":"1"}]})";
    std::string cp1251 = R"({"DO_LIST_people":[{"n":")";
    cp1251 += "\xC8\xE2\xE0\xED\xEE\xE2\xE0 \xC0\xED\xED\xE0";
    cp1251 += R"(","id":5001,"v":"1"}]})";
    struct Row {
        std::string reply;
        const char* shows;
    };
    const Row rows[] = {
        {JsonAnswer(utf8), "charset utf-8"},
        {JsonAnswer(utf8, "application/json"), "JSON without a charset is read as UTF-8"},
        {JsonAnswer(cp1251, "text/html; charset=windows-1251"), "charset windows-1251"},
        {JsonAnswer(R"({"DO_LIST_people":[{"n":"\u0418\u0432\u0430\u043d\u043e\u0432\u0430 \u0410\u043d\u043d\u0430","id":5001,"v":"1"}]})",
                    "text/html"),
         "\\u escapes need no charset"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        Screen screen;
        ScriptedPeer peer(r.reply);
        EXPECT_EQ(screen.Post(peer, kPeople, u"CheckListBox1", 0, 1), u"");
        EXPECT_EQ(screen.checks.items, (std::vector<Item>{{u"Иванова Анна", 5001, true}}));
        ASSERT_EQ(peer.Requests().size(), 1u);
        // The body follows the blank line, with the quote, space and parentheses encoded as %22, +
        // and %28/%29.
        EXPECT_NE(peer.Requests()[0].find("\r\n\r\nname=DO_LIST_people&PGID=301&PRDATA=2016-09-30&PSAVE_PC=%22PC-07+"
                                          "%28teacher7%29%22&PSAVE_MID=17"),
                  std::string::npos);
    }
}

// Traced rows: a mark with no control succeeds on an answer holding its member, an empty answer,
// non-JSON text or a 204. An object missing the member fails by naming it, and JSON that is not an
// object fails as a typecast. Control names match in any case, while member names must match
// exactly.
TEST(Exchange, OutcomesOfEveryAnswer) {
    struct Row {
        std::u16string request;
        std::u16string control;
        std::string reply;
        std::u16string failure;
        bool checksReplaced;
        const char* shows;
    };
    const std::string people = R"({"DO_LIST_people":[{"n":"A","id":1,"v":"0"}]})";
    const Row rows[] = {
        {kMark, u"", JsonAnswer(R"({"u_do_group_visit":"ok"})"), u"", false, "a mark binds nothing"},
        {kMark, u"", JsonAnswer(""), u"", false, "an empty answer"},
        {kMark, u"", JsonAnswer("OK", "text/plain"), u"", false, "an answer that is not JSON"},
        {kMark, u"", "HTTP/1.1 204 No Content\r\n\r\n", u"", false, "204"},
        {kMark, u"", JsonAnswer("{}"), u"The journal service's answer has no member \"u_do_group_visit\"", false,
         "an object without the member fails after the service took the mark"},
        {kMark, u"", JsonAnswer("[]"), u"Invalid class typecast", false, "an array"},
        {kMark, u"", JsonAnswer("\"x\""), u"Invalid class typecast", false, "a lone string"},
        {kMark, u"", JsonAnswer("17"), u"Invalid class typecast", false, "a lone number"},
        {kPeople, u"CheckListBox1", JsonAnswer(people), u"", true, "the people list is filled"},
        {kPeople, u"checklistbox1", JsonAnswer(people), u"", true, "a name differing only in case matches"},
        {kPeople, u"CheckListBox2", JsonAnswer(people), u"", false, "an unknown control binds nothing"},
        {kPeople, u"ListBox9", JsonAnswer(people), u"", false, "a tag of neither list binds nothing"},
        {kPeople, u"CheckListBox1", JsonAnswer(R"({"DO_Schedule":[]})"),
         u"The journal service's answer has no member \"DO_LIST_people\"", false, "the wrong member"},
        {kPeople, u"CheckListBox1", JsonAnswer(R"({"do_list_people":[]})"),
         u"The journal service's answer has no member \"DO_LIST_people\"", false, "member names are case-sensitive"},
        {kPeople, u"CheckListBox1", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 2\r\n\r\n{}",
         u"HTTP/1.1 500 Internal Server Error", false, "500 keeps the list"},
        {kPeople, u"CheckListBox1", "HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\n\r\n", u"HTTP/1.1 302 Found", false,
         "302 is not followed"},
        {u"", u"CheckListBox1", JsonAnswer("{}"), u"List index out of bounds (0)", false,
         "no pair, then an object: there is no member name"},
        {u"", u"CheckListBox1", JsonAnswer(""), u"", false, "no pair and an empty answer"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.shows);
        Screen screen;
        ScriptedPeer peer(r.reply);
        EXPECT_EQ(screen.Post(peer, r.request, r.control, 0, 1), r.failure);
        // Each row expects exactly one request on the peer.
        EXPECT_EQ(peer.Requests().size(), 1u) << "one connection per exchange";
        // Only the checked list may change, and only in rows that expect it. The combo box and
        // ListBox9 must still hold their "old" item after every row.
        if (r.checksReplaced) {
            EXPECT_EQ(screen.checks.items, (std::vector<Item>{{u"A", 1, false}}));
        } else {
            EXPECT_EQ(screen.checks.items, (std::vector<Item>{{u"old", 99}}));
        }
        EXPECT_EQ(screen.other.items, (std::vector<Item>{{u"old", 99}}));
        EXPECT_EQ(screen.combo.items, (std::vector<Item>{{u"old", 99}}));
    }
}

// A request of blanks alone yields no pairs. The POST then carries Content-Length 0 and an empty
// body.
TEST(Exchange, EmptyRequestPostsAnEmptyBody) {
    Screen screen;
    ScriptedPeer peer(JsonAnswer(""));
    EXPECT_EQ(screen.Post(peer, u"  ", u"", 0, 1), u"");
    ASSERT_EQ(peer.Requests().size(), 1u);
    const std::string request = peer.Requests()[0];
    EXPECT_NE(request.find("Content-Length: 0\r\n"), std::string::npos);
    // The last four bytes are the end of the head, so nothing follows the blank line.
    EXPECT_EQ(request.substr(request.size() - 4), "\r\n\r\n");
}

}  // namespace
}  // namespace tabeliks
