// Parse plus bind of a 10,000-row people answer against a bare RapidJSON parse
// of the same text, the floor. Prints the median of many runs and the ratio.
#include <rapidjson/document.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "Charset.h"
#include "JsonDocument.h"
#include "RowBinders.h"
#include "Text.h"

namespace {

using namespace tabeliks;

// Builds one JSON object whose single array holds the given number of rows, each with the same
// four keys. Ids count up from 500000. The visit field is "0" on every third row (i = 0, 3, 6, …)
// and "1" on the rest. For example, row 3 gets id 500003 and visit "0".
std::string PeopleAnswer(int rows) {
    std::string text = "{\"DO_LIST_people\":[";
    for (int i = 0; i < rows; ++i) {
        if (i > 0) text += ",";
        text += "{\"fio\":\"Иванова Анна Сергеевна " + std::to_string(i) + "\",\"id\":" + std::to_string(500000 + i) +
                ",\"visit\":\"" + (i % 3 ? "1" : "0") + "\",\"group\":\"5А\"}";
    }
    return text + "]}";
}

// A list sink held in plain memory, so the bind step can be timed without any window or control
// behind it.
class VectorList final : public ListSink {
public:
    void Clear() override { items.clear(); }
    // Returns the new item's zero-based position. The third item appended returns 2.
    int Append(std::u16string text, std::int32_t id) override {
        items.push_back({std::move(text), id, false});
        return static_cast<int>(items.size()) - 1;
    }
    void SetTick(int index, bool ticked) override { items[static_cast<size_t>(index)].ticked = ticked; }
    int Count() const override { return static_cast<int>(items.size()); }
    // Selection has nothing to show here, so the call is ignored.
    void Select(int) override {}
    struct Item {
        std::u16string text;
        std::int32_t id;
        bool ticked;
    };
    std::vector<Item> items;
};

// Declines every code page, so decoding never succeeds through this object. The answer it meets is
// declared as utf-8.
class NoCodePages final : public CodePages {
public:
    std::optional<std::u16string> Decode(unsigned, std::string_view) const override { return std::nullopt; }
};

// Times each call on the steady clock and sorts the results. It then takes the middle entry. With
// 41 runs that is index 20, the true median. With an even count it would be the upper of the two
// middle values.
double MedianMs(const std::function<void()>& run, int times) {
    std::vector<double> ms;
    for (int i = 0; i < times; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

}  // namespace

int main() {
    const std::string answer = PeopleAnswer(10000);
    VectorList list;
    // Every variant adds its row count here, and main's exit code depends on it. This keeps the
    // measured work from being thrown away as unused.
    size_t sink = 0;
    const auto floor = [&] {
        rapidjson::Document doc;
        doc.Parse(answer.data(), answer.size());
        sink += doc["DO_LIST_people"].Size();
    };
    const auto parseAndBind = [&] {
        const auto doc = JsonDocument::Parse(answer);
        FillCheckList(*doc->Root().FirstMember(u"DO_LIST_people"), list, {0, 1}, u'.');
        sink += list.items.size();
    };
    const NoCodePages codePages;
    const auto wholeAnswer = [&] {
        const std::u16string text = DecodeAnswerBody("application/json; charset=utf-8", answer, codePages);
        const auto doc = JsonDocument::Parse(ToUtf8(text));
        FillCheckList(*doc->Root().FirstMember(u"DO_LIST_people"), list, {0, 1}, u'.');
        sink += list.items.size();
    };
    // Five warm-up rounds of each variant run before any timing, so first-run costs stay out of
    // the medians.
    for (int i = 0; i < 5; ++i) {
        floor();
        parseAndBind();
        wholeAnswer();
    }
    constexpr int kRuns = 41;
    const double floorMs = MedianMs(floor, kRuns);
    const double oursMs = MedianMs(parseAndBind, kRuns);
    const double wholeMs = MedianMs(wholeAnswer, kRuns);
    std::printf("people answer: 10000 rows, %zu bytes, median of %d runs\n", answer.size(), kRuns);
    std::printf("  bare RapidJSON parse (floor)       %8.2f ms\n", floorMs);
    // The ratio is the variant's median over the floor's median. For example, 14 ms against 10 ms
    // prints 1.40.
    std::printf("  parse + bind                       %8.2f ms   ratio %.2f (goal <= 1.5)\n", oursMs, oursMs / floorMs);
    std::printf("  decode + parse + bind (whole path) %8.2f ms   ratio %.2f\n", wholeMs, wholeMs / floorMs);
    // Exits with 1 only if no variant counted a single row, and with 0 otherwise.
    return sink == 0;
}
