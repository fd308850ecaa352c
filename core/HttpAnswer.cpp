/*
 * Reads one HTTP answer from a Connection through AnswerStream, which buffers received chunks and
 * counts every received byte, the header included, against the caller's limit. ReadAnswer reads
 * heads with ReadHead until one is not an interim 100, rejects statuses outside 2xx, and then
 * chooses how the body ends: chunked coding first, then Content-Length, then the peer's close.
 * Errors surface as Failure, with a sentence for the user and a log detail from NotHttp or the
 * status.
 */
#include "HttpAnswer.h"

#include "Failure.h"
#include "Text.h"

namespace tabeliks {
namespace {

std::u16string SizeText(std::size_t bytes) {
    constexpr std::size_t kMiB = std::size_t{1} << 20;
    // Only whole mebibytes use the MiB unit: 8388608 gives "8 MiB", 1000000 gives "1000000 bytes".
    if (bytes >= kMiB && bytes % kMiB == 0) return DecimalText(static_cast<std::int64_t>(bytes / kMiB)) + u" MiB";
    return DecimalText(static_cast<std::int64_t>(bytes)) + u" bytes";
}

[[noreturn]] void NotHttp(const char* what) {
    throw Failure(u"The journal service's answer is not valid HTTP", what);
}

// Buffers the connection and counts every byte against the limit.
class AnswerStream {
public:
    AnswerStream(Connection& connection, std::size_t limit) : connection_(connection), limit_(limit) {}

    // One line without its CR LF (a bare LF is taken too); false at end of stream
    // before any byte of the line.
    bool ReadLine(std::string& line) {
        line.clear();
        while (true) {
            // The search starts again from pos_ after each Fill, so a line split across several
            // receives is found once its LF arrives.
            const size_t lf = buffer_.find('\n', pos_);
            if (lf != std::string::npos) {
                line.assign(buffer_, pos_, lf - pos_);
                pos_ = lf + 1;
                if (!line.empty() && line.back() == '\r') line.pop_back();
                return true;
            }
            if (!Fill()) {
                // End of stream with unread bytes left means a line without its LF, which counts
                // as a cut-off answer.
                if (pos_ == buffer_.size()) return false;
                throw Failure(u"The connection to the journal service closed in the middle of the answer");
            }
        }
    }

    void ReadExact(std::size_t count, std::string& out) {
        // Checked before waiting for data, so a declared size over the limit fails at once without
        // buffering up to it.
        CheckFits(out.size() + count);
        while (buffer_.size() - pos_ < count) {
            if (!Fill()) {
                throw Failure(u"The connection to the journal service closed in the middle of the answer");
            }
        }
        out.append(buffer_, pos_, count);
        pos_ += count;
    }

    void ReadToClose(std::string& out) {
        out.append(buffer_, pos_, std::string::npos);
        pos_ = buffer_.size();
        while (Fill()) {
            out.append(buffer_, pos_, std::string::npos);
            pos_ = buffer_.size();
        }
    }

    void CheckFits(std::size_t bytes) const {
        if (bytes > limit_) {
            throw Failure(u"The journal service's answer is larger than " + SizeText(limit_));
        }
    }

private:
    bool Fill() {
        // The buffer is emptied only when everything in it has been consumed, so unread bytes
        // never have to move and pos_ stays valid.
        if (pos_ > 0 && pos_ == buffer_.size()) {
            buffer_.clear();
            pos_ = 0;
        }
        char chunk[16384];
        const std::size_t got = connection_.Receive(chunk, sizeof chunk);
        if (got == 0) return false;
        received_ += got;
        // The limit applies to the running total, so a peer that keeps sending is cut off once the
        // total crosses it.
        CheckFits(received_);
        buffer_.append(chunk, got);
        return true;
    }

    Connection& connection_;
    const std::size_t limit_;
    std::size_t received_ = 0;
    std::string buffer_;
    std::size_t pos_ = 0;
};

struct Head {
    int status = 0;
    std::string statusLine;
    std::string contentType;
    std::string contentLength;  // empty when absent
    bool chunked = false;
};

std::string_view TrimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

int StatusCode(std::string_view statusLine) {
    // "HTTP/1.1 200 OK": the version, a blank, three digits, then a blank or the end.
    if (statusLine.size() < 12 || statusLine.substr(0, 5) != "HTTP/") NotHttp("no status line");
    const size_t blank = statusLine.find(' ');
    if (blank == std::string_view::npos || blank + 4 > statusLine.size()) NotHttp("no status code");
    int code = 0;
    for (size_t i = blank + 1; i < blank + 4; ++i) {
        if (statusLine[i] < '0' || statusLine[i] > '9') NotHttp("status code not numeric");
        code = code * 10 + (statusLine[i] - '0');
    }
    if (blank + 4 < statusLine.size() && statusLine[blank + 4] != ' ') NotHttp("status code too long");
    return code;
}

Head ReadHead(AnswerStream& stream) {
    Head head;
    std::string line;
    if (!stream.ReadLine(line)) {
        throw Failure(u"The journal service closed the connection without answering");
    }
    head.statusLine = line;
    head.status = StatusCode(line);
    while (true) {
        if (!stream.ReadLine(line)) NotHttp("the header ended early");
        if (line.empty()) break;
        const size_t colon = line.find(':');
        if (colon == std::string::npos) continue;  // a folded or broken line carries nothing we use
        const std::string_view name = TrimBlanks(std::string_view(line).substr(0, colon));
        const std::string_view value = TrimBlanks(std::string_view(line).substr(colon + 1));
        // Only the first Content-Type and the first Content-Length count, and a repeated one is
        // ignored; each Transfer-Encoding field replaces the chunked flag an earlier one set.
        if (EqualsIgnoringAsciiCase(name, "Content-Type")) {
            if (head.contentType.empty()) head.contentType = value;
        } else if (EqualsIgnoringAsciiCase(name, "Content-Length")) {
            if (head.contentLength.empty()) head.contentLength = value;
        } else if (EqualsIgnoringAsciiCase(name, "Transfer-Encoding")) {
            // The last coding applied decides how the body ends.
            head.chunked = EndsWithIgnoringAsciiCase(value, "chunked");
        }
    }
    return head;
}

std::size_t ParseContentLength(std::string_view text, const AnswerStream& stream) {
    if (text.empty()) NotHttp("empty Content-Length");
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') NotHttp("Content-Length not numeric");
        // Before a multiply that could wrap, the value goes to the size limit check as SIZE_MAX.
        if (value > (SIZE_MAX - 9) / 10) {
            stream.CheckFits(SIZE_MAX);
        }
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    return value;
}

void ReadChunked(AnswerStream& stream, std::string& body) {
    std::string line;
    while (true) {
        if (!stream.ReadLine(line)) NotHttp("chunked body ended early");
        // Chunk extensions after ';' are ignored; the size is hexadecimal, so "1a" means 26 bytes.
        std::string_view size = std::string_view(line).substr(0, line.find(';'));
        size = TrimBlanks(size);
        if (size.empty()) NotHttp("empty chunk size");
        std::size_t count = 0;
        for (char c : size) {
            int digit;
            if (c >= '0' && c <= '9') digit = c - '0';
            else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
            else NotHttp("chunk size not hexadecimal");
            if (count > (SIZE_MAX >> 4)) stream.CheckFits(SIZE_MAX);
            count = count * 16 + static_cast<std::size_t>(digit);
        }
        // A zero-size chunk ends the data.
        if (count == 0) break;
        stream.ReadExact(count, body);
        // Each chunk's data must be followed directly by an empty line.
        if (!stream.ReadLine(line) || !line.empty()) NotHttp("chunk not followed by CR LF");
    }
    // Trailer fields, up to the empty line; a peer that closes right after the
    // last chunk has still sent the whole body.
    while (stream.ReadLine(line) && !line.empty()) {
    }
}

}  // namespace

HttpAnswer ReadAnswer(Connection& connection, std::size_t largestAnswer) {
    AnswerStream stream(connection, largestAnswer);
    Head head = ReadHead(stream);
    while (head.status == 100) head = ReadHead(stream);
    // Any 1xx other than 100, and every 3xx, 4xx or 5xx status, throws with the status line as the
    // message.
    if (head.status < 200 || head.status > 299) {
        throw Failure(FromLatin1(head.statusLine), "HTTP status");
    }
    HttpAnswer answer;
    answer.contentType = std::move(head.contentType);
    // A 204 carries no body, so nothing more is read even if a length was given.
    if (head.status == 204) return answer;
    // Chunked coding takes precedence over a Content-Length sent with it.
    if (head.chunked) {
        ReadChunked(stream, answer.body);
    } else if (!head.contentLength.empty()) {
        stream.ReadExact(ParseContentLength(head.contentLength, stream), answer.body);
    } else {
        stream.ReadToClose(answer.body);
    }
    return answer;
}

}  // namespace tabeliks
