/*
 * Runs one request to the journal service and fills a list control from the JSON answer. Exchange
 * parses the URL, connects through the transport, posts the tokenized lines as a form body, reads
 * the answer within the size limit and decodes its body to text. PostAndBind parses that text and
 * takes the member named by the first request line. It then hands that member to the check-list or
 * combo-list binder chosen by the found control's tag.
 */
#include "PostAndBind.h"

#include <optional>

#include "Failure.h"
#include "FormBody.h"
#include "HttpAnswer.h"
#include "HttpRequest.h"
#include "JsonDocument.h"
#include "RequestText.h"
#include "RowBinders.h"
#include "Text.h"

namespace tabeliks {
namespace {

// The connection is owned by the unique_ptr, so it is destroyed when this function returns or any
// step throws.
std::u16string Exchange(ExchangePeers& peers, const RequestLines& lines, std::u16string_view url) {
    const Url target = ParseUrl(ToUtf8(url));
    const std::unique_ptr<Connection> connection = peers.transport.Connect(target.host, target.port, peers.limits);
    connection->Send(PostRequestBytes(target, FormBody(lines)));
    const HttpAnswer answer = ReadAnswer(*connection, peers.limits.largestAnswer);
    return DecodeAnswerBody(answer.contentType, answer.body, peers.codePages);
}

}  // namespace

void PostAndBind(ExchangePeers& peers, std::u16string_view requestText, std::u16string_view controlName,
                 int textColumn, int idColumn, std::u16string_view formName, std::u16string_view url) {
    int dispatchCode = 0;
    // parsed and rows are declared outside the block so they remain for the binding below, while
    // the lines and answer text end with the block.
    std::optional<JsonDocument> parsed;
    std::optional<JsonValue> rows;
    NamedControl target;
    {
        const RequestLines lines = TokenizeRequest(requestText);
        const std::u16string answerText = Exchange(peers, lines, url);
        // An empty or non-JSON answer ends quietly, while a non-object root or a missing member
        // throws.
        if (answerText.empty()) return;
        parsed = JsonDocument::Parse(ToUtf8(answerText));
        if (!parsed) return;
        if (parsed->Root().Kind() != JsonKind::Object) throw Failure(u"Invalid class typecast");
        const std::u16string memberName = MemberName(lines);
        rows = parsed->Root().FirstMember(memberName);
        if (!rows) {
            throw Failure(u"The journal service's answer has no member \"" + memberName + u"\"");
        }
        if (!controlName.empty()) {
            if (const auto found = peers.controls.FindNamedControl(formName, controlName)) {
                target = *found;
                dispatchCode = found->tag;
            }
        }
    }
    const RowColumns columns{textColumn, idColumn};
    // Nothing is bound when no control was found or controlName was empty; a tag matching neither
    // list tag binds nothing either.
    if (target.list == nullptr) return;
    if (dispatchCode == kCheckListTag) FillCheckList(*rows, *target.list, columns, peers.decimalSeparator);
    if (dispatchCode == kComboListTag) FillComboList(*rows, *target.list, columns, peers.decimalSeparator);
}

}  // namespace tabeliks
