// Texts as a screen reader reviews them: by characters, words, sentences and the lines they are shown on,
// as the toolkit's own label answers; and texts shown in pieces that are read as one sentence.
#include "AccessibleGuiFixture.h"

#include "UI/Controls/Box.h"
#include "UI/Controls/Hyperlink.h"
#include "UI/Controls/MultiText.h"
#include "UI/Controls/Text.h"

#include <gtk/gtk.h>

#include <string>
#include <tuple>
#include <vector>

namespace hc::test {

namespace {

// What a text answers to one request: the piece and its bounds.
struct Piece
{
  std::string text;
  int start;
  int end;
  bool operator==(const Piece& other) const
  {
    return text == other.text && start == other.start && end == other.end;
  }
};

std::ostream& operator<<(std::ostream& out, const Piece& piece)
{
  return out << "\"" << piece.text << "\" [" << piece.start << ", " << piece.end << ")";
}

using TextRequest = gchar* (*)(AtkText*, gint, AtkTextBoundary, gint*, gint*);

// Screen readers still review texts by these deprecated calls; the tests ask as they do.
G_GNUC_BEGIN_IGNORE_DEPRECATIONS
const TextRequest kTextAt = &atk_text_get_text_at_offset;
const TextRequest kTextBefore = &atk_text_get_text_before_offset;
const TextRequest kTextAfter = &atk_text_get_text_after_offset;
G_GNUC_END_IGNORE_DEPRECATIONS

Piece Ask(TextRequest request, AtkObject* object, int offset, AtkTextBoundary boundary)
{
  gint start = -2, end = -2;
  gchar* text = request(ATK_TEXT(object), offset, boundary, &start, &end);
  Piece piece{text ? text : "(none)", start, end};
  g_free(text);
  return piece;
}

Piece AskString(AtkObject* object, int offset, AtkTextGranularity granularity)
{
  gint start = -2, end = -2;
  gchar* text = atk_text_get_string_at_offset(ATK_TEXT(object), offset, granularity, &start, &end);
  Piece piece{text ? text : "(none)", start, end};
  g_free(text);
  return piece;
}

std::vector<int> CharacterBox(AtkObject* object, int offset)
{
  gint x = 0, y = 0, width = 0, height = 0;
  atk_text_get_character_extents(ATK_TEXT(object), offset, &x, &y, &width, &height, ATK_XY_SCREEN);
  return {x, y, width, height};
}

class AccessibleTextGuiTest : public AccessibleGuiTest
{
protected:
  void SetUp() override
  {
    AccessibleGuiTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    m_pFrame->SetDrawingEnabled(true);
    m_pPanel = MakeBox(nullptr, "Panel", 0, 0, 400, 300);
    MakeButton(m_pPanel, "Ignore Button", 200, 270);
    MakeButton(m_pPanel, "Send Button", 300, 270);
  }

  // The element of the panel's child after the two buttons.
  AtkRef Element(int index)
  {
    AtkRef panel = Child(View(), 0);
    return Child(panel.p, 2 + index);
  }

  UI::Box* m_pPanel = nullptr;
};

} // namespace

// The toolkit's label is the oracle: for every offset, boundary and direction our text answers what a
// label of the same words on the same lines answers; a granularity is the piece from its start to the
// next. Our texts take no text and no focus.
TEST_F(AccessibleTextGuiTest, TextsAnswerByCharacterWordSentenceAndLineAsTheToolkitsLabelDoes)
{
  const struct
  {
    const char* words;
    bool multiLine;
  } cases[] = {
    {"The server ID for this crash is ab12-cd34.", false},
    {"Email Address (optional):", false},
    {"", false},
    {"The report could not be sent.\nThe crash server answered: 500 Internal Server Error.\n\nIt was kept.  "
     "Try again later.",
     true},
    {"  Indented line\n\ttabbed line \u00dcber \u201cquotes\u201d. Done.\n", true},
  };
  const TextRequest requests[] = {kTextAt, kTextBefore, kTextAfter};
  const AtkTextBoundary boundaries[] = {ATK_TEXT_BOUNDARY_CHAR,           ATK_TEXT_BOUNDARY_WORD_START,
                                        ATK_TEXT_BOUNDARY_WORD_END,       ATK_TEXT_BOUNDARY_SENTENCE_START,
                                        ATK_TEXT_BOUNDARY_SENTENCE_END,   ATK_TEXT_BOUNDARY_LINE_START,
                                        ATK_TEXT_BOUNDARY_LINE_END};
  const std::pair<AtkTextGranularity, AtkTextBoundary> granularities[] = {
    {ATK_TEXT_GRANULARITY_CHAR, ATK_TEXT_BOUNDARY_CHAR},
    {ATK_TEXT_GRANULARITY_WORD, ATK_TEXT_BOUNDARY_WORD_START},
    {ATK_TEXT_GRANULARITY_SENTENCE, ATK_TEXT_BOUNDARY_SENTENCE_START},
    {ATK_TEXT_GRANULARITY_LINE, ATK_TEXT_BOUNDARY_LINE_START},
    // Not wrapped, a label's lines are its paragraphs.
    {ATK_TEXT_GRANULARITY_PARAGRAPH, ATK_TEXT_BOUNDARY_LINE_START}};
  int y = 10;
  for (const auto& c : cases)
  {
    if (c.multiLine)
    {
      // Fitted to its text, it breaks at its line feeds alone, as a label that does not wrap.
      auto* lines = new UI::MultiText(m_pFrame, m_pPanel, String("Lines"), String(c.words), 0u, true);
      lines->SetRect(10, y, lines->GetWidth(), lines->GetHeight());
    }
    else
    {
      auto* text = new UI::Text(m_pFrame, m_pPanel, String("Line"), String(c.words));
      text->SetRect(10, y, text->GetWidth(), 16);
    }
    y += 60;
  }
  GtkWidget* label = gtk_label_new("");
  g_object_ref_sink(label);
  AtkObject* oracle = gtk_widget_get_accessible(label);
  AtkRef panel = Child(View(), 0);
  for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i)
  {
    SCOPED_TRACE(cases[i].words);
    gtk_label_set_text(GTK_LABEL(label), cases[i].words);
    AtkRef ours = Child(panel.p, 2 + static_cast<int>(i));
    ASSERT_EQ(atk_object_get_role(ours.p), ATK_ROLE_LABEL);
    EXPECT_FALSE(ATK_IS_EDITABLE_TEXT(ours.p));
    EXPECT_FALSE(HasState(ours.p, ATK_STATE_FOCUSABLE));
    const int length = atk_text_get_character_count(ATK_TEXT(oracle));
    ASSERT_EQ(atk_text_get_character_count(ATK_TEXT(ours.p)), length);
    for (int offset = 0; offset <= length; ++offset)
    {
      for (TextRequest request : requests)
      {
        for (AtkTextBoundary boundary : boundaries)
        {
          ASSERT_EQ(Ask(request, ours.p, offset, boundary), Ask(request, oracle, offset, boundary))
            << "offset " << offset << ", boundary " << boundary << ", request "
            << (request == requests[0] ? "at" : request == requests[1] ? "before" : "after");
        }
      }
      for (const auto& granularity : granularities)
      {
        ASSERT_EQ(AskString(ours.p, offset, granularity.first),
                  Ask(kTextAt, oracle, offset, granularity.second))
          << "offset " << offset << ", granularity " << granularity.first;
      }
    }
  }
  g_object_unref(label);
}

// A text the width wraps is reviewed line by line as it is shown, and each character is where it is
// drawn: a screen reader reads the second line alone and finds the character under the pointer.
TEST_F(AccessibleTextGuiTest, AWrappedTextIsReviewedByTheLinesItShowsWhereItShowsThem)
{
  const char* const words = "The crash server could not be reached. The report stays here until the next crash.";
  auto* lines = new UI::MultiText(m_pFrame, m_pPanel, String("Lines"), String(words), 0u);
  lines->SetRect(10, 20, 130, 120);
  ASSERT_GE(lines->GetLineCount(), 3u);
  AtkRef text = Element(0);
  ASSERT_EQ(Name(text.p), words);

  std::string reviewed;
  int offset = 0;
  for (size_t i = 0; i < lines->GetLineCount(); ++i)
  {
    SCOPED_TRACE(i);
    const UI::Text* shown = lines->GetLine(i);
    const std::string line = shown->GetText().c_str();
    const bool last = i + 1 == lines->GetLineCount();
    // A line holds the blank that broke it, as a label's wrapped line does.
    const Piece expected{last ? line : line + " ", offset, offset + static_cast<int>(line.size()) + (last ? 0 : 1)};
    EXPECT_EQ(Ask(kTextAt, text.p, offset, ATK_TEXT_BOUNDARY_LINE_START), expected);
    EXPECT_EQ(AskString(text.p, offset + 1, ATK_TEXT_GRANULARITY_LINE), expected);
    if (i > 0)
    {
      EXPECT_EQ(Ask(kTextAfter, text.p, offset - 1, ATK_TEXT_BOUNDARY_LINE_START), expected);
    }
    // The line's first character is drawn at the line's left edge, one line height below the last.
    const UI::Rect rect = shown->GetCanvasRect();
    const std::vector<int> box = CharacterBox(text.p, offset);
    EXPECT_EQ(box[0], 100 + rect.left);
    EXPECT_EQ(box[1], 100 + rect.top);
    EXPECT_EQ(box[3], rect.bottom - rect.top + 1);
    EXPECT_GT(box[2], 0);
    EXPECT_EQ(atk_text_get_offset_at_point(ATK_TEXT(text.p), box[0] + box[2] / 2, box[1] + box[3] / 2, ATK_XY_SCREEN),
              offset);
    reviewed += expected.text;
    offset = expected.end;
  }
  EXPECT_EQ(reviewed, words);
  EXPECT_EQ(atk_text_get_offset_at_point(ATK_TEXT(text.p), 5, 5, ATK_XY_SCREEN), -1);
}

// The update notice is drawn in four pieces on two lines: one label says it whole, and its link is a
// link inside it, named by its words, focused on Tab, over its words in the text, with its address.
TEST_F(AccessibleTextGuiTest, PiecesShownAsOneSentenceAreOneLabelWithItsLinkInside)
{
  auto* note = new UI::Text(m_pFrame, m_pPanel, String("Note"), String("Note: "));
  note->SetRect(10, 10, note->GetWidth(), 16);
  auto* first = new UI::Text(m_pFrame, m_pPanel, String("First"), String("There is an update.  You are using"));
  first->SetRect(10 + note->GetWidth(), 10, first->GetWidth(), 16);
  auto* second = new UI::Text(m_pFrame, m_pPanel, String("Second"), String("version 3.0, you may"));
  second->SetRect(10, 27, second->GetWidth(), 16);
  auto* link = new UI::Hyperlink(m_pFrame, m_pPanel, String("Link"), String("download version 3.1 here."),
                                 String("https://example.com/3.1"), String(""));
  link->SetRect(16 + second->GetWidth(), 27, link->GetWidth(), link->GetHeight());
  const std::vector<UI::Window*> pieces = {note, first, second, link};
  for (UI::Window* piece : pieces)
    piece->Hide();
  m_pFrame->SetAccessibleSentence(pieces);
  AtkRef panel = Child(View(), 0);
  const std::vector<std::string> buttons = {"push button:Ignore Button", "push button:Send Button"};
  // Hidden, it is listed, with no words shown.
  EXPECT_EQ(Children(panel.p), (std::vector<std::string>{buttons[0], buttons[1], "label:"}));
  AtkRef label = Child(panel.p, 2);
  EXPECT_FALSE(HasState(label.p, ATK_STATE_SHOWING));

  for (UI::Window* piece : pieces)
    piece->Show();
  const std::string sentence = "Note: There is an update.  You are using version 3.0, you may download version 3.1 here.";
  ASSERT_EQ(Children(panel.p), (std::vector<std::string>{buttons[0], buttons[1], "label:" + sentence}));
  EXPECT_TRUE(HasState(label.p, ATK_STATE_SHOWING));
  gchar* text = atk_text_get_text(ATK_TEXT(label.p), 0, -1);
  EXPECT_STREQ(text, sentence.c_str());
  g_free(text);
  // Read line by line as shown: the second line starts with the second piece.
  const int secondLine = static_cast<int>(sentence.find("version 3.0"));
  EXPECT_EQ(AskString(label.p, 0, ATK_TEXT_GRANULARITY_LINE),
            (Piece{sentence.substr(0, static_cast<size_t>(secondLine)), 0, secondLine}));
  EXPECT_EQ(CharacterBox(label.p, secondLine)[0], 100 + 10);

  ASSERT_EQ(Children(label.p), std::vector<std::string>{"link:download version 3.1 here."});
  AtkRef linkAtk = Child(label.p, 0);
  EXPECT_EQ(atk_object_get_parent(linkAtk.p), label.p);
  EXPECT_TRUE(HasState(linkAtk.p, ATK_STATE_FOCUSABLE));
  // Its words are on the label's lines: no place of its own that a review by position would read again.
  EXPECT_FALSE(ATK_IS_COMPONENT(linkAtk.p));
  EXPECT_TRUE(ATK_IS_ACTION(linkAtk.p));
  ASSERT_TRUE(ATK_IS_HYPERTEXT(label.p));
  ASSERT_EQ(atk_hypertext_get_n_links(ATK_HYPERTEXT(label.p)), 1);
  AtkHyperlink* hyperlink = atk_hypertext_get_link(ATK_HYPERTEXT(label.p), 0);
  const int start = static_cast<int>(sentence.find("download"));
  EXPECT_EQ(atk_hyperlink_get_start_index(hyperlink), start);
  EXPECT_EQ(atk_hyperlink_get_end_index(hyperlink), static_cast<int>(sentence.size()));
  EXPECT_EQ(atk_hypertext_get_link_index(ATK_HYPERTEXT(label.p), start + 3), 0);
  EXPECT_EQ(atk_hypertext_get_link_index(ATK_HYPERTEXT(label.p), start - 1), -1);
  EXPECT_EQ(atk_hyperlink_get_object(hyperlink, 0), linkAtk.p);
  gchar* uri = atk_hyperlink_get_uri(hyperlink, 0);
  EXPECT_STREQ(uri, "https://example.com/3.1");
  g_free(uri);
  ASSERT_TRUE(ATK_IS_HYPERLINK_IMPL(linkAtk.p));
  AtkHyperlink* own = atk_hyperlink_impl_get_hyperlink(ATK_HYPERLINK_IMPL(linkAtk.p));
  EXPECT_EQ(own, hyperlink);
  g_object_unref(own);

  // Tab to the link is heard on the link inside the label.
  int focused = 0;
  g_signal_connect(linkAtk.p, "state-change::focused",
                   G_CALLBACK(+[](AtkObject*, gchar*, gboolean on, int* n) { *n += on ? 1 : 0; }), &focused);
  gtk_widget_grab_focus(m_pView);
  m_pCanvas->m_bActivateOnClick = false;
  m_pFrame->SetFocusedWindow(link);
  EXPECT_EQ(focused, 1);
  EXPECT_TRUE(HasState(linkAtk.p, ATK_STATE_FOCUSED));
}

} // namespace hc::test
