/*
 * Runs the main window: it builds the emblem, the lesson combo box, the people check list and the
 * status bar, then drives the journal exchange through Mjson. Activation starts the schedule step,
 * which binds today's lessons into ComboBox1. When at least one lesson arrives, it runs the people
 * step, which binds the selected lesson's people into CheckListBox1. A change of lesson repeats
 * the people step. Each click on a box posts that row's mark at once, and a failed post of a
 * flipped mark puts the box back.
 */
#include "TForm1.h"

#include <windows.h>

#include <cstdio>

#include "AppContext.h"
#include "Application.h"
#include "Failure.h"
#include "Mjson.h"
#include "Text.h"

namespace tabeliks {
namespace {

constexpr int kEmblemResource = 100;

// Finds the emblem in the program's own resources and returns a view of its bytes. The view is
// empty if the resource cannot be found or loaded. The bytes belong to the loaded module, so the
// view holds no copy.
std::string_view EmblemPng() {
    HMODULE self = GetModuleHandleW(nullptr);
    HRSRC resource = FindResourceW(self, MAKEINTRESOURCEW(kEmblemResource), MAKEINTRESOURCEW(10));  // RT_RCDATA
    if (resource == nullptr) return {};
    HGLOBAL loaded = LoadResource(self, resource);
    if (loaded == nullptr) return {};
    return std::string_view(static_cast<const char*>(LockResource(loaded)), SizeofResource(self, resource));
}

// Throws a Failure naming the bad index. For example, -1 gives "List index out of bounds (-1)".
[[noreturn]] void ListIndexError(int index) {
    throw Failure(u"List index out of bounds (" + DecimalText(index) + u")");
}

}  // namespace

// Uses fixed zero-padded fields, so the text is always ten characters whatever the locale says. A
// 16-byte buffer is enough.
std::u16string DateText() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char text[16];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u", now.wYear, now.wMonth, now.wDay);
    return FromAscii(text);
}

// For example, pcName PC7 and adName teacher give "PC7 (teacher)" with the quotes included.
std::u16string WorkstationLabel() {
    return u"\"" + appContext.pcName + u" (" + appContext.adName + u")\"";
}

TForm1::TForm1(Mjson& mjson) : Form(u"Form1"), mjson_(mjson) {
    onCreate = [this] { FormCreate(); };
    onActivate = [this] { FormActivate(); };
    CreateWindowFor(ui::FormDesign{u"Табель посещаемости ДО", 391, 541, RGB(166, 202, 240), u"Tahoma", 8});
}

void TForm1::CreateControls() {
    JvImage1 = std::make_unique<ui::Image>(*this, u"JvImage1", ui::Bounds{0, 0, 65, 62}, EmblemPng());
    CheckListBox1 = std::make_unique<ui::CheckListBox>(
        *this, u"CheckListBox1", kCheckListTag, ui::CheckListBoxDesign{{0, 64, 392, 459}, u"Times New Roman", 14, 21});
    // The clicked index is ignored. The row is taken from the box's selection in
    // CheckListBox1Click.
    CheckListBox1->onClick = [this](int, bool flipped) { CheckListBox1Click(flipped); };
    ComboBox1 = std::make_unique<ui::ComboBox>(*this, u"ComboBox1", kComboListTag,
                                               ui::ComboBoxDesign{{71, 37, 312, 21}, u"Выбор занятия ДО", false});
    // Any change of lesson reloads the people list.
    ComboBox1->onChange = [this] { ComboBox1Enter(); };
    StatusBar1 = std::make_unique<ui::StatusBar>(
        *this, u"StatusBar1",
        ui::StatusBarDesign{{0, 522, 391, 19}, {200, 200, 200, 200}, {u"РАБОТАЕТ", u"ПРЕПОДАВАТЕЛЬ", u"КЛАСС", u"ADNAME"}});
}

// Fills all four panels from appContext: the names first, then workstation and address together,
// then adName.
void TForm1::FormCreate() {
    StatusBar1->SetPanelText(0, appContext.tName);
    StatusBar1->SetPanelText(1, appContext.dName);
    StatusBar1->SetPanelText(2, u"ПК: " + appContext.pcName + u" IP:" + appContext.ipAddress);
    StatusBar1->SetPanelText(3, appContext.adName);
}

void TForm1::FormActivate() { ListAdd(); }

// The request names DO_Schedule with today's date as P1 and the teacher's mid as P2. The answer is
// bound into ComboBox1, with column 2 as the text and column 3 as the id.
void TForm1::ListAdd() {
    const std::u16string request =
        u"|name=DO_Schedule| |P1=" + DateText() + u"| |P2=" + DecimalText(appContext.mid) + u"|";
    mjson_.PostAndBind(request, u"ComboBox1", 2, 3, u"Form1", mjson_.Url());
    // A single lesson is shown but cannot be opened: the list opens from two on.
    ComboBox1->SetEnabled(ComboBox1->Count() >= 2);
    // An empty schedule leaves the people list untouched. A single lesson still loads its people,
    // though the box stays disabled.
    if (ComboBox1->Count() >= 1) mjsonCheckListBox();
}

void TForm1::mjsonCheckListBox() {
    const std::u16string date = DateText();
    const int lesson = ComboBox1->Selection();
    // With no selected lesson, a Failure is thrown before any request is sent.
    if (lesson < 0) ListIndexError(lesson);
    const std::u16string request = u"|name=DO_LIST_people| |PGID=" + DecimalText(ComboBox1->Id(lesson)) +
                                   u"| |PRDATA=" + date + u"| |PSAVE_PC=" + WorkstationLabel() +
                                   u"| |PSAVE_MID=" + DecimalText(appContext.mid) + u"|";
    // The answer is bound into CheckListBox1, with column 0 as the text and column 1 as the id.
    mjson_.PostAndBind(request, u"CheckListBox1", 0, 1, u"Form1", mjson_.Url());
}

void TForm1::ComboBox1Enter() { mjsonCheckListBox(); }

// The post carries the row's id as P2 and its current mark as P1, 1 or 0.
void TForm1::CheckListBox1Click(bool flipped) {
    const int row = CheckListBox1->Selection();
    if (row < 0) ListIndexError(row);
    // The mark as the box shows it now, after any flip, is what gets sent.
    const bool ticked = CheckListBox1->Ticked(row);
    const std::u16string request = u"|name=u_do_group_visit| |P2=" + DecimalText(CheckListBox1->Id(row)) +
                                   u"| |P1=" + (ticked ? u"1" : u"0") + u"|";
    try {
        mjson_.PostAndBind(request, u"", 0, 1, u"Form1", mjson_.Url());
    } catch (const std::exception& e) {
        // When the box was not flipped, the failure goes to the caller unchanged.
        if (!flipped) throw;
        // The screen must never show a mark the service did not record.
        ui::Application::Instance().ShowError(e);
        // The box is set back to the opposite of what was sent, so the screen matches the last
        // mark the service accepted.
        CheckListBox1->SetTick(row, !ticked);
    }
}

}  // namespace tabeliks
