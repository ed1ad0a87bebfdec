/*
 * Builds the door's web pages as strings in memory from one DoorSnapshot; site_files is the way in
 * and returns names paired with contents. Each page function puts its sections between page_start
 * and kPageEnd, then closes the body itself, which leaves room for a script after the footer.
 * Stored text goes through html_of_stored where it enters the markup, so what page_start and cell
 * receive is HTML already and must not be converted a second time.
 */
#include "tool/site.h"

#include "door/decimal.h"
#include "tool/html_text.h"
#include "tool/scoreboard.h"
#include "tool/site_style.h"

namespace {

// The search of questions.html: filters the rows of the question tables
// to those holding every typed word (letter case ignored) as one types.
// The form stays hidden until this runs, so a page without scripts shows
// every row and no box that does nothing.
const char* const kSearchScript = R"js(<script>
(function () {
  var form = document.getElementById("search-form");
  var box = document.getElementById("search");
  var count = document.getElementById("search-count");
  var rows = Array.prototype.slice.call(document.querySelectorAll("table.questions tbody tr"));
  var texts = rows.map(function (row) { return row.textContent.toLowerCase(); });
  function filter() {
    var words = box.value.toLowerCase().split(/\s+/).filter(function (w) { return w.length > 0; });
    var shown = 0;
    rows.forEach(function (row, i) {
      var match = words.every(function (w) { return texts[i].indexOf(w) >= 0; });
      row.hidden = !match;
      if (match) shown += 1;
    });
    count.textContent = words.length === 0 ? "" :
        shown + " of " + rows.length + (rows.length === 1 ? " question" : " questions") + " shown";
  }
  form.addEventListener("submit", function (event) { event.preventDefault(); });
  box.addEventListener("input", filter);
  form.hidden = false;
  filter();
})();
</script>
)js";

// A setting as the page shows it: a number with its unit ("2 minutes"),
// or the stored text as it is when it is not a plain number.
std::string with_unit(const std::string& stored, const char* one, const char* many) {
  // Only a text made wholly of digits counts as a number: "1" takes the singular unit, "0" and
  // "15" the plural, while "" and " 5" are shown as stored.
  bool number = !stored.empty();
  for (char c : stored) number = number && c >= '0' && c <= '9';
  if (!number) return html_of_stored(stored);
  int32_t value = decimal_value(stored.c_str());
  return grouped_number(value) + " " + (value == 1 ? one : many);
}

// Both arguments go into the markup unchanged, so callers convert the board name first. The main
// element is left open for kPageEnd to close.
std::string page_start(const std::string& title, const std::string& board) {
  return "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
         "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
         "<title>" +
         title + "</title>\n<link rel=\"stylesheet\" href=\"" + kSiteStyle +
         "\">\n</head>\n<body>\n<header>\n<h1>" + board + "</h1>\n<p class=\"door\">" + kDoorTitle +
         "</p>\n</header>\n<main>\n";
}

// Stops short of closing the body, because questions_page still has to put its script there.
const char* const kPageEnd =
    "</main>\n<footer>Written by trivia-db from the door's data files.</footer>\n";

std::string scoreboard(const DoorSnapshot& snapshot) {
  // The cut is by row, not by rank: a player tied with the last one shown is still left out once
  // kSiteTop rows are reached.
  std::vector<RankedPlayer> top = rank_players(snapshot.players, kSiteTop);
  std::string html = "<section id=\"scores\">\n<h2>Top players</h2>\n";
  if (top.empty()) return html + "<p class=\"empty\">No scores yet.</p>\n</section>\n";
  html +=
      "<table class=\"scores\">\n<thead><tr><th scope=\"col\" class=\"rank\">Rank</th>"
      "<th scope=\"col\">Player</th><th scope=\"col\" class=\"points\">Points</th>"
      "<th scope=\"col\">Last on</th></tr></thead>\n<tbody>\n";
  for (const RankedPlayer& p : top)
    html += "<tr><td class=\"rank\">" + std::to_string(p.rank) + "</td><td class=\"player\">" +
            html_of_stored(p.shown) + "</td><td class=\"points\">" + grouped_number(p.points) +
            "</td><td class=\"date\">" + html_of_stored(p.date) + "</td></tr>\n";
  return html + "</tbody>\n</table>\n</section>\n";
}

// Keeps a missing bank apart from an empty one: the first reads "not set up", the second gets a
// count of 0 with the plural.
std::string bank_size(const QuestionBank& bank) {
  if (!bank.present) return "not set up";
  return grouped_number(bank.count) + (bank.count == 1 ? " question" : " questions");
}

// Settings arrive as stored text, so one that is not a plain number still appears, without a unit.
// Both banks get their line even when one is not present.
std::string game_section(const DoorSnapshot& snapshot) {
  const GameSettings& s = snapshot.settings;
  return "<section id=\"game\">\n<h2>The game</h2>\n<dl>\n"
         "<dt>Questions per game</dt><dd id=\"questions-per-game\">" +
         with_unit(s.questions, "question", "questions") +
         "</dd>\n<dt>Time per question</dt><dd id=\"time-per-question\">" +
         with_unit(s.time, "minute", "minutes") +
         "</dd>\n<dt>Hard question</dt><dd id=\"points-hard\">" +
         with_unit(s.pt_hard, "point", "points") +
         "</dd>\n<dt>Medium question</dt><dd id=\"points-medium\">" +
         with_unit(s.pt_med, "point", "points") +
         "</dd>\n<dt>Easy question</dt><dd id=\"points-easy\">" +
         with_unit(s.pt_easy, "point", "points") +
         "</dd>\n</dl>\n<h2>Question banks</h2>\n<dl>\n<dt>Regular</dt><dd id=\"bank-regular\">" +
         bank_size(snapshot.regular) + "</dd>\n<dt>Advanced</dt><dd id=\"bank-advanced\">" +
         bank_size(snapshot.advanced) + "</dd>\n</dl>\n</section>\n";
}

std::string index_page(const DoorSnapshot& snapshot) {
  std::string board = html_of_stored(snapshot.settings.board);
  // The board name is HTML by now, which is why it can be joined to a character reference for the
  // title; the same string also serves as the heading.
  return page_start(board + " &#8211; " + kDoorTitle, board) + scoreboard(snapshot) +
         game_section(snapshot) + kPageEnd + "</body>\n</html>\n";
}

// Compares the whole text, so "" or " 1" matches nothing and gives null. The caller must test for
// that before using the result; bank_table falls back to the stored text.
const char* difficulty_name(const std::string& level) {
  if (level == "1") return "hard";
  if (level == "2") return "medium";
  if (level == "3") return "easy";
  return nullptr;
}

// A list of texts as the items of one cell.
std::string item_list(const char* list_class, const std::vector<std::string>& items) {
  // Without items the cell stays empty instead of holding a list with nothing in it.
  if (items.empty()) return "";
  std::string html = std::string("<ul class=\"") + list_class + "\">";
  for (const std::string& item : items) html += "<li>" + html_of_stored(item) + "</li>";
  return html + "</ul>";
}

// All three texts are inserted as they are: label and class come from literals, and html must be
// converted beforehand. A null cell_class leaves the attribute out.
std::string cell(const char* label, const char* cell_class, const std::string& html) {
  std::string out = std::string("<td data-label=\"") + label + "\"";
  if (cell_class != nullptr) out += std::string(" class=\"") + cell_class + "\"";
  return out + ">" + html + "</td>";
}

// The regular flag adds the Retries and Difficulty columns in two places, the heading row and the
// body rows; both must change together or the cells no longer line up with their headings.
std::string bank_table(const char* id, const char* heading, const QuestionBank& bank,
                       bool regular) {
  std::string html = std::string("<section class=\"bank\" id=\"") + id + "\">\n<h2>" + heading +
                     " (" + bank_size(bank) + ")</h2>\n";
  // The heading takes its figure from bank.count, while this test looks at the rows themselves. A
  // bank that is not present and has no rows therefore shows "not set up" above this sentence.
  if (bank.questions.empty()) return html + "<p class=\"empty\">No questions.</p>\n</section>\n";
  // The explicit std::string is needed because the literal and the conditional's result are both
  // plain pointers, which + cannot join.
  html += std::string(
              "<table class=\"questions\">\n<thead><tr><th scope=\"col\" "
              "class=\"number\">No.</th><th scope=\"col\">Question</th><th "
              "scope=\"col\">Answer</th><th scope=\"col\">Hints</th><th "
              "scope=\"col\">Key words</th>") +
          (regular ? "<th scope=\"col\" class=\"retries\">Retries</th><th "
                     "scope=\"col\">Difficulty</th>"
                   : "") +
          "</tr></thead>\n<tbody>\n";
  for (const QuestionEntry& q : bank.questions) {
    // kSearchScript finds these rows by the table's class and the tbody, and matches words against
    // the text of the whole row, so text added to a cell becomes searchable too. The heading row
    // sits in the thead and is never hidden.
    html += "<tr>" + cell("No.", "number", html_of_stored(q.number)) +
            cell("Question", nullptr, item_list("lines", q.lines)) +
            cell("Answer", "answer", html_of_stored(q.answer)) +
            cell("Hints", nullptr, item_list("lines", q.hints)) +
            cell("Key words", nullptr, item_list("words", q.keywords));
    if (regular) {
      const char* level = difficulty_name(q.difficulty);
      html += cell("Retries", "retries", html_of_stored(q.retries)) +
              cell("Difficulty", nullptr, level ? level : html_of_stored(q.difficulty));
    }
    html += "</tr>\n";
  }
  return html + "</tbody>\n</table>\n</section>\n";
}

std::string questions_page(const DoorSnapshot& snapshot) {
  std::string board = html_of_stored(snapshot.settings.board);
  // The script looks up the ids search-form, search and search-count, so they must keep the names
  // it uses. It runs as soon as the browser reaches it and collects the rows once, so it has to
  // come after both tables. The form carries the hidden attribute that the script takes off.
  return page_start(board + " &#8211; every question and answer", board) +
         "<p class=\"warning\" id=\"warning\"><strong>Every answer is on this page.</strong> It is "
         "the SysOp's proof-reading copy of the question banks: keep it off the board's public "
         "web site.</p>\n"
         "<form class=\"search\" id=\"search-form\" role=\"search\" hidden>\n"
         "<label for=\"search\">Search the questions</label>\n"
         "<input type=\"search\" id=\"search\" autocomplete=\"off\" "
         "placeholder=\"Words of a question, answer, hint or key word\">\n"
         "<output id=\"search-count\" for=\"search\" aria-live=\"polite\"></output>\n</form>\n" +
         bank_table("regular", "Regular questions", snapshot.regular, true) +
         bank_table("advanced", "Advanced questions", snapshot.advanced, false) + kPageEnd +
         kSearchScript + "</body>\n</html>\n";
}

}  // namespace

// The index page and the stylesheet are made on each call; the page with the answers is built only
// when with_questions asks for it.
std::vector<NamedFile> site_files(const DoorSnapshot& snapshot, bool with_questions) {
  std::vector<NamedFile> files = {{kSiteIndex, index_page(snapshot)},
                                  {kSiteStyle, kSiteStylesheet}};
  if (with_questions) files.push_back({kSiteQuestions, questions_page(snapshot)});
  return files;
}

// Names the questions page whether or not site_files was asked to make it, so a name in this list
// need not have a counterpart in a given result. A page added to site_files has to be added here
// as well.
std::vector<std::string> site_file_names() {
  return {kSiteIndex, kSiteQuestions, kSiteStyle};
}
