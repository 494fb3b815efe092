#include "tools/zeb-build/quiz_import.h"
#include "tools/zeb-build/search_folders.h"

#include <algorithm>
#include <vector>

#include "program/forms/forms.h"
#include "program/quiz/quiz.h"
#include "tools/zeb-build/screen_import.h"

namespace zebbuild {
namespace {

// The review frame of a missed question: rows 6..8 and 16+h..19+h of the screen, the page between.
constexpr int kReviewCentreRow = 13, kReviewFirstPageRow = 9, kReviewFrameRows = 19, kScreenRows = 25;
constexpr int kReviewSavedRows = 25;

struct Description {
  std::filesystem::path path;
  std::unique_ptr<Context> ctx;
  toml::table root;
  bool ok = false;
};

// Reads the description the item's file names; its own problems carry its own name and lines.
Description Open(Fields& item) {
  Description d;
  Context& outer = item.Ctx();
  for (const char* key : {"rows", "attribute"}) {
    if (item.Has(key))
      item.Error(key, std::string(key) + " belongs to the text screen the description names: move it there");
  }
  const toml::node* file = item.Get("file");
  std::string name = file->value_or(std::string());
  d.path = (outer.folder / name).lexically_normal();
  SourcesLookedAt().push_back(d.path);  // a live preview watches the description too
  std::string shown = d.path.generic_string();
  if (std::string refused = RefusedSource(outer.folder, d.path); !refused.empty()) {
    item.Error(file, "'" + name + "' " + refused);
    return d;
  }
  try {
    d.root = toml::parse_file(d.path.string());
  } catch (const toml::parse_error& error) {
    std::string what(error.description());
    if (what.find("File could not be opened") != std::string::npos) {
      item.Error(file, "cannot read '" + name + "' (looked for " + shown +
                           "): check the name, which is relative to the manifest's folder");
    } else {
      outer.problems.Error({shown, int(error.source().begin.line), int(error.source().begin.column)}, what);
    }
    return d;
  }
  d.ctx = std::make_unique<Context>(Context{outer.problems, shown, d.path.parent_path(), {}});
  d.ok = true;
  return d;
}

// A row of the screen as text, for finding what the description says stands there.
std::string RowText(const std::vector<uint8_t>& cells, int row) {
  std::string text;
  for (int col = 0; col < kColumns; ++col) text += char(cells[size_t(row - 1) * kRowBytes + size_t(col) * 2]);
  return text;
}

void ExpectOnRow(Fields& f, const toml::node* node, const std::vector<uint8_t>& cells, int rows, int row,
                 const std::string& text, const std::string& what, const std::string& screen) {
  if (text.empty() || row < 1 || row > rows) return;
  if (RowText(cells, row).find(text) == std::string::npos) {
    f.Error(node, what + " \"" + text + "\" is not on row " + std::to_string(row) + " of " + screen +
                      ": move the row or correct the text");
  }
}

struct Screen {
  std::vector<uint8_t> cells;
  int rows = 0;
  std::string name;
  bool ok = false;
};

Screen LoadScreen(Fields& f, const char* key) {
  Screen s;
  const toml::node* node = f.Get(key);
  if (!node) {
    f.Error(nullptr, f.What() + " needs its " + key + " = \"....ans\", the text screen the boxes stand on");
    return s;
  }
  Blob blob = LoadSource(f.Ctx(), *node, Content::Screen, std::string(key));
  if (!blob.present) return s;
  if (blob.verbatim || blob.bytes.size() % kRowBytes != 0) {
    f.Error(node, "the " + std::string(key) + " must be a text screen (.ans, .bin or .txt)");
    return s;
  }
  s.cells = std::move(blob.bytes);
  s.rows = int(s.cells.size() / kRowBytes);
  s.name = node->is_string() ? node->value_or(std::string()) : std::string(key);
  s.ok = true;
  return s;
}

std::vector<std::string> Texts(Fields& f, const char* key) {
  std::vector<std::string> out;
  const toml::array* list = f.Array(key);
  if (!list) return out;
  for (const toml::node& n : *list) {
    std::optional<std::string> text;
    if (n.is_string()) text = ToCp437(f.Ctx(), n, n.as_string()->get());
    else f.Error(&n, std::string(key) + " holds strings");
    out.push_back(text.value_or(std::string()));
  }
  return out;
}

std::vector<int> Rows(Fields& f, const char* key) {
  std::vector<int> out;
  const toml::array* list = f.Array(key);
  if (!list) return out;
  for (const toml::node& n : *list) {
    if (!n.is_integer()) {
      f.Error(&n, std::string(key) + " holds row numbers (counted from 1)");
      out.push_back(0);
      continue;
    }
    out.push_back(int(std::clamp<int64_t>(n.as_integer()->get(), -1, 65535)));
  }
  return out;
}

Blob Finish(Fields& item, const Description& d, std::vector<uint8_t> bytes, const char* kind) {
  Blob blob;
  blob.present = true;
  blob.where = item.At(item.Get("file"));
  blob.identity = std::string(kind) + "|" + SourceIdentity(d.path);
  blob.bytes = std::move(bytes);
  return blob;
}

}  // namespace

bool IsDescription(Fields& item) {
  const toml::node* file = item.Get("file");
  if (!file || !file->is_string() || item.Has("format")) return false;
  std::string name = file->as_string()->get();
  return name.size() > 5 && name.compare(name.size() - 5, 5, ".toml") == 0;
}

namespace {

// A question's answer: a letter A..D or a number 1..4; 0 (with an error) for anything else.
int QuizAnswer(Fields& qf, const std::string& what) {
  int answer = 0;
  if (const toml::node* a = qf.Get("answer")) {
    if (a->is_string() && a->as_string()->get().size() == 1) {
      char c = char(std::toupper(uint8_t(a->as_string()->get()[0])));
      if (c >= 'A' && c <= 'D') answer = c - 'A' + 1;
    } else if (a->is_integer() && a->as_integer()->get() >= 1 && a->as_integer()->get() <= 4) {
      answer = int(a->as_integer()->get());
    }
    if (answer == 0) qf.Error(a, what + "'s answer must be \"A\", \"B\", \"C\" or \"D\" (or 1..4)");
  } else {
    qf.Error(nullptr, what + " needs its answer = \"A\"..\"D\"");
  }
  return answer;
}

// The review shows the page between its frame's rows: the question's text and its four boxes must fit.
void CheckReviewFits(Fields& qf, const std::string& what, int a_row, int height, const std::vector<int>& boxes) {
  int cursor = a_row - height + 2;
  int view = std::max(0, cursor - kReviewCentreRow);
  int last_shown = kReviewFrameRows + height - 4;  // the frame's lower border is row 16 + h
  bool fits = cursor >= 1 && kReviewFrameRows + height <= kScreenRows;
  for (int b : boxes) {
    int screen_row = b - view;
    if (screen_row < kReviewFirstPageRow || screen_row > last_shown) fits = false;
  }
  if (view + kReviewSavedRows > kQuizMaxRows) fits = false;
  if (!fits) {
    qf.Error(nullptr, what + ": its review would not show its options inside the frame (text row " +
                          std::to_string(cursor) + ", review height " + std::to_string(height) +
                          "): put the text at most 4 rows above option A, the options within 4 rows, "
                          "and the question at least 13 rows from the top and 150 rows from the end "
                          "of a full page");
  }
}

// One [[question]] table: its text, options, boxes, answer and review height into the header.
void ReadQuestion(Context& ctx, const toml::node& node, int q, const Screen& page, QuizHeader& h) {
  std::string what = "question " + std::to_string(q);
  if (!node.is_table()) {
    ctx.problems.Error(WhereOf(ctx, node), what + " must be a table: write it as [[question]]");
    return;
  }
  Fields qf(ctx, *node.as_table(), what, {"text", "row", "options", "boxes", "answer", "review_height"});
  std::optional<std::string> text = qf.Text("text", 80, "the question's text");
  std::optional<int64_t> row = qf.Int("row", 1, kQuizMaxRows);
  std::vector<std::string> options = Texts(qf, "options");
  std::vector<int> boxes = Rows(qf, "boxes");
  if (!options.empty() && options.size() != size_t(kQuizOptions)) {
    qf.Error("options", what + " has " + std::to_string(options.size()) + " options; every question has four (A..D)");
  }
  if (boxes.size() != size_t(kQuizOptions)) {
    qf.Error(qf.Has("boxes") ? "boxes" : std::string_view(), what +
                                                                 " needs boxes = [four rows], the rows of its "
                                                                 "boxes for options A..D");
    boxes.resize(kQuizOptions, 0);
  }
  for (int o = 0; o < kQuizOptions; ++o) {
    int r = boxes[size_t(o)];
    if (page.ok && (r < 1 || r > h.Rows)) {
      qf.Error("boxes", what + ": the box of option " + std::string(1, char('A' + o)) + " is on row " +
                            std::to_string(r) + ", outside the page (rows 1 to " + std::to_string(h.Rows) + ")");
    }
    h.BoxRow[size_t((q - 1) * kQuizOptions + o)] = uint16_t(std::max(r, 0));
    if (o < int(options.size()) && page.ok) {
      ExpectOnRow(qf, qf.Get("options"), page.cells, page.rows, r, options[size_t(o)],
                  what + "'s option " + std::string(1, char('A' + o)), page.name);
    }
  }
  h.Correct[size_t(q - 1)] = uint16_t(QuizAnswer(qf, what));

  // The review shows the page between its frame's rows, centred on the row h - 2 above option A.
  int a_row = boxes[0];
  int height = 0;
  if (auto given = qf.Int("review_height", 0, kScreenRows)) height = int(*given);
  else if (row) height = a_row - int(*row) + 2;
  else qf.Error(nullptr, what + " needs the row its text stands on (row = N) or review_height = N");
  if (height < 0) {
    qf.Error("row", what + "'s text must stand above its options");
    height = 0;
  }
  h.Height[size_t(q - 1)] = uint16_t(height);
  if (text && row && page.ok)
    ExpectOnRow(qf, qf.Get("text"), page.cells, page.rows, int(*row), *text, what + "'s text", page.name);
  if (page.ok && a_row >= 1) CheckReviewFits(qf, what, a_row, height, boxes);
}

}  // namespace

Blob ImportQuiz(Fields& item) {
  Description d = Open(item);
  if (!d.ok) return {};
  const size_t errors_before = d.ctx->problems.ErrorCount();
  Fields f(*d.ctx, d.root, "the quiz", {"page", "box_column", "question"});
  Screen page = LoadScreen(f, "page");
  QuizHeader h;
  h.BoxColumn = uint16_t(f.Int("box_column", 1, 80, 0));
  if (!f.Has("box_column")) f.Error(nullptr, "the quiz needs box_column = N, the column of every answer box");
  if (page.ok) {
    if (page.rows > kQuizMaxRows) {
      f.Error("page", "the page has " + std::to_string(page.rows) + " rows; a quiz page holds at most " +
                          std::to_string(kQuizMaxRows) + " (the rows below keep the screens it covers)");
    }
    h.Rows = uint16_t(std::min<int>(page.rows, kQuizMaxRows));
  }
  const toml::array* questions = f.Array("question");
  if (!questions || questions->size() != size_t(kQuizQuestions)) {
    f.Error("question", "a quiz has ten questions: give ten [[question]] tables (there are " +
                            std::to_string(questions ? questions->size() : 0) + ")");
  }
  int q = 0;
  if (questions) {
    for (const toml::node& node : *questions) {
      if (q == kQuizQuestions) break;
      ++q;
      ReadQuestion(*d.ctx, node, q, page, h);
    }
  }
  if (d.ctx->problems.ErrorCount() != errors_before || !page.ok) return {};
  std::vector<uint8_t> bytes(kQuizHeaderBytes);
  EncodeQuizHeader(h, bytes.data());
  bytes.insert(bytes.end(), page.cells.begin(), page.cells.begin() + ptrdiff_t(h.Rows) * kRowBytes);
  return Finish(item, d, std::move(bytes), "quiz");
}

Blob ImportVoting(Fields& item) {
  Description d = Open(item);
  if (!d.ok) return {};
  const size_t errors_before = d.ctx->problems.ErrorCount();
  Fields f(*d.ctx, d.root, "the voting form", {"screen", "box_column", "question"});
  Screen screen = LoadScreen(f, "screen");
  VotingHeader h;
  h.BoxColumn = uint16_t(f.Int("box_column", 1, 80, 0));
  if (!f.Has("box_column")) f.Error(nullptr, "the voting form needs box_column = N, the column of every box");
  if (screen.ok) {
    if (screen.rows > kMaxFormRows) {
      f.Error("screen", "the screen has " + std::to_string(screen.rows) + " rows; a form holds at most " +
                            std::to_string(kMaxFormRows) + " (the rows below keep what its menus cover)");
    }
    h.FormRows = uint16_t(std::min<int>(screen.rows, kMaxFormRows));
  }
  const toml::array* questions = f.Array("question");
  if (!questions || questions->empty() || questions->size() > size_t(kVotingMaxQuestions)) {
    f.Error("question", "a voting form has 1 to 10 questions: give them as [[question]] tables");
  }
  int g = 0, box = 0;
  if (questions) {
    for (const toml::node& node : *questions) {
      if (g == kVotingMaxQuestions) break;
      ++g;
      std::string what = "question " + std::to_string(g);
      if (!node.is_table()) {
        d.ctx->problems.Error(WhereOf(*d.ctx, node), what + " must be a table: write it as [[question]]");
        continue;
      }
      Fields qf(*d.ctx, *node.as_table(), what, {"text", "options", "boxes"});
      qf.Text("text", 80, "the question's text");
      std::vector<std::string> options = Texts(qf, "options");
      std::vector<int> boxes = Rows(qf, "boxes");
      if (boxes.empty())
        qf.Error(qf.Has("boxes") ? "boxes" : std::string_view(), what + " needs boxes = [rows], one row a box");
      if (!options.empty() && options.size() != boxes.size()) {
        qf.Error("options", what + " has " + std::to_string(options.size()) + " options for " +
                                std::to_string(boxes.size()) + " boxes");
      }
      for (size_t k = 0; k < boxes.size(); ++k) {
        if (box == kVotingMaxBoxes) {
          qf.Error("boxes", "the voting form has more than " + std::to_string(kVotingMaxBoxes) + " boxes");
          break;
        }
        int r = boxes[k];
        if (screen.ok && (r < 1 || r > h.FormRows)) {
          qf.Error("boxes", what + ": box " + std::to_string(k + 1) + " is on row " + std::to_string(r) +
                                ", outside the screen (rows 1 to " + std::to_string(h.FormRows) + ")");
        }
        h.BoxRow[size_t(++box)] = uint16_t(std::max(r, 0));
        if (k < options.size() && screen.ok) {
          ExpectOnRow(qf, qf.Get("options"), screen.cells, screen.rows, r, options[k],
                      what + "'s option " + std::to_string(k + 1), screen.name);
        }
      }
      h.GroupEnd[size_t(g)] = uint16_t(box);
    }
  }
  h.BoxRow[0] = uint16_t(g);
  if (d.ctx->problems.ErrorCount() != errors_before || !screen.ok) return {};
  std::vector<uint8_t> bytes(kVotingHeaderBytes);
  EncodeVotingHeader(h, bytes.data());
  bytes.insert(bytes.end(), screen.cells.begin(), screen.cells.begin() + ptrdiff_t(h.FormRows) * kRowBytes);
  return Finish(item, d, std::move(bytes), "voting");
}

}  // namespace zebbuild
