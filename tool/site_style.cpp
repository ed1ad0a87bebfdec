// The site's one stylesheet: readable from a phone's width up, light or
// dark as the reader's system prefers; at a phone's width the question
// tables turn into one card per question.
#include "tool/site_style.h"

// Gives every colour of the pages a custom property on :root, which the dark block redefines under
// the same names, so later rules name a colour only through var(). The [hidden] rule needs its
// !important: the display values set further down would otherwise show an element again that
// carries the attribute. The narrow-screen block stands last so that it wins over earlier rules of
// equal weight. There the table head is clipped out of sight instead of removed, and each question
// cell prints its own heading from its data-label attribute, which the page's markup must supply.
// The text must not contain the raw string's closing delimiter.
const char* const kSiteStylesheet = R"css(:root {
  color-scheme: light dark;
  --ink: #1d2330;
  --paper: #fbfaf6;
  --muted: #5a6272;
  --line: #d6d2c4;
  --accent: #1f5fa8;
  --band: #eef2f8;
  --warn-ink: #6b1d12;
  --warn-paper: #fde8e3;
}
@media (prefers-color-scheme: dark) {
  :root {
    --ink: #e6e8ee;
    --paper: #151a23;
    --muted: #a3abba;
    --line: #323a4a;
    --accent: #7fb2f0;
    --band: #1d2431;
    --warn-ink: #ffd9d0;
    --warn-paper: #4a1e16;
  }
}
*, *::before, *::after { box-sizing: border-box; }
[hidden] { display: none !important; }
html { -webkit-text-size-adjust: 100%; text-size-adjust: 100%; }
body {
  margin: 0 auto;
  max-width: 64rem;
  padding: 1rem;
  font: 1rem/1.5 system-ui, -apple-system, "Segoe UI", Roboto, "DejaVu Sans", sans-serif;
  color: var(--ink);
  background: var(--paper);
}
header { border-bottom: 2px solid var(--accent); margin-bottom: 1.5rem; }
h1 { font-size: 1.75rem; line-height: 1.2; margin: 0.5rem 0 0.25rem; overflow-wrap: anywhere; }
h2 { font-size: 1.25rem; margin: 1.5rem 0 0.5rem; }
.door { color: var(--muted); margin: 0 0 0.75rem; }
table { border-collapse: collapse; width: 100%; }
th, td { padding: 0.4rem 0.5rem; text-align: left; vertical-align: top; border-bottom: 1px solid var(--line); }
thead th { border-bottom: 2px solid var(--line); font-weight: 600; }
tbody tr:nth-child(even) { background: var(--band); }
td { overflow-wrap: anywhere; }
.rank, .points, .number, .retries { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.date { white-space: nowrap; }
.empty { color: var(--muted); font-style: italic; }
dl { display: grid; grid-template-columns: max-content 1fr; gap: 0.25rem 1rem; margin: 0; }
dt { font-weight: 600; }
dd { margin: 0; }
.warning {
  border: 2px solid var(--warn-ink);
  background: var(--warn-paper);
  color: var(--warn-ink);
  padding: 0.75rem 1rem;
  border-radius: 0.25rem;
}
.search { margin: 1rem 0; }
.search label { display: block; font-weight: 600; margin-bottom: 0.25rem; }
.search input {
  width: 100%;
  max-width: 32rem;
  font: inherit;
  padding: 0.5rem;
  border: 1px solid var(--muted);
  border-radius: 0.25rem;
  background: var(--paper);
  color: var(--ink);
}
.search output { display: block; color: var(--muted); min-height: 1.5em; }
.lines { margin: 0; padding: 0; list-style: none; }
.words { margin: 0; padding: 0; list-style: none; }
.words li { display: inline; }
.words li + li::before { content: ", "; }
footer { margin-top: 2rem; color: var(--muted); font-size: 0.875rem; }
a { color: var(--accent); }
@media (max-width: 40rem) {
  body { padding: 0.75rem; }
  th, td { padding: 0.3rem 0.35rem; }
  table.questions thead { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0); }
  table.questions, table.questions tbody, table.questions tr, table.questions td { display: block; width: 100%; }
  table.questions tr { border: 1px solid var(--line); border-radius: 0.25rem; margin-bottom: 0.75rem; padding: 0.25rem 0.5rem; }
  table.questions td { border: 0; padding: 0.15rem 0; text-align: left; white-space: normal; }
  table.questions td::before { content: attr(data-label) ": "; font-weight: 600; }
}
)css";
