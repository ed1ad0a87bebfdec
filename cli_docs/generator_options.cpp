/*
 * Adds hidden flags whose callbacks write generated text to *out and end the parse by throwing.
 */
#include "cli_docs/generator_options.h"

#include "cli_docs/manual_page.h"

// The callbacks copy program but keep the pointers, so app, out and completion must live until
// parsing is over. The empty group also keeps these flags out of the text they generate.
void add_generator_options(CLI::App* app, const std::string& program, std::string* out,
                           const std::vector<ValueCompletion>* completion) {
  app->add_flag_callback("--generate-manual",
                         [app, program, out] {
                           *out = manual_sections(*app, program);
                           throw CLI::Success();
                         })
      ->group("")
      ->trigger_on_parse();
  if (completion == nullptr) return;
  app->add_flag_callback("--generate-bash-completion",
                         [app, program, out, completion] {
                           *out = bash_completion(*app, program, *completion);
                           throw CLI::Success();
                         })
      ->group("")
      ->trigger_on_parse();
}
