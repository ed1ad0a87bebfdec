// trivia-db: the SysOp's command-line tool for the data files the editor
// and the door game share: check, dump and load, question import and
// export, reindex, compact and info. Run in the data directory, or with
// -d DIR.
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "program_version.h"
#include "tool/commands.h"

namespace {

// The --format option: its text, checked against the three names.
CLI::Option* add_format(CLI::App* command, std::string* format, const char* help) {
  return command->add_option("--format", *format, help)
      ->check(CLI::IsMember({"csv", "json", "jsonl"}));
}

DataFormat format_named(const std::string& name) {
  DataFormat format = DataFormat::kCsv;
  parse_format_name(name, &format);
  return format;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"trivia-db: check, dump, load, import and repair the trivia door's data files"};
  app.require_subcommand(1);
  app.set_version_flag("--version", std::string("trivia-db ") + kProgramVersion);
  std::string dir;
  app.add_option("-d,--dir", dir, "the data directory (default: the current one)");

  std::vector<std::string> tables;
  bool json = false;
  CLI::App* check = app.add_subcommand("check", "check every table (or the named ones) for damage");
  check->add_option("TABLE", tables, "tables to check (default: every .DB file)");
  check->add_flag("--json", json, "write the report as JSON");

  CLI::App* info = app.add_subcommand("info", "records, free space, files and indexes of tables");
  info->add_option("TABLE", tables, "tables (default: every .DB file)");
  info->add_flag("--json", json, "write as JSON");

  std::string table, index, file;
  std::string format = "csv";
  bool raw = false;
  CLI::App* dump = app.add_subcommand("dump", "write every record of a table to standard output");
  dump->add_option("TABLE", table, "the table")->required();
  dump->add_option("--index", index, "the index whose order to follow (default: file order)");
  add_format(dump, &format, "csv (default), json or jsonl");
  dump->add_flag("--raw", raw, "write the stored code page 437 bytes instead of UTF-8");

  std::optional<DataFormat> in_format;
  std::string in_format_value;
  CLI::App* load = app.add_subcommand("load", "add the records of a CSV or JSON file to a table");
  load->add_option("TABLE", table, "the table")->required();
  load->add_option("FILE", file, "the file of records")->required();
  CLI::Option* load_format =
      add_format(load, &in_format_value, "csv, json or jsonl (default: from the file name)");
  load->add_flag("--raw", raw, "the file holds code page 437 bytes, not UTF-8");

  CLI::App* questions = app.add_subcommand("questions", "bulk entry of questions");
  questions->require_subcommand(1);
  QuestionImport import_args;
  CLI::App* import = questions->add_subcommand("import", "add the questions of a CSV or JSON file");
  import->add_option("BANK", import_args.bank, "standard or advanced")->required();
  import->add_option("FILE", import_args.file, "the file of questions")->required();
  CLI::Option* import_format =
      add_format(import, &in_format_value, "csv, json or jsonl (default: from the file name)");
  import
      ->add_option("--retries", import_args.retries,
                   "the retry limit (1-20) of rows that give none")
      ->check(CLI::Range(1, 20));
  import->add_flag("--skip-invalid", import_args.skip_invalid,
                   "store the good rows and list the bad ones");
  import->add_flag("--raw", import_args.raw, "the file holds code page 437 bytes, not UTF-8");
  std::string bank;
  CLI::App* export_cmd = questions->add_subcommand("export", "write a bank as CSV or JSON");
  export_cmd->add_option("BANK", bank, "standard or advanced")->required();
  add_format(export_cmd, &format, "csv (default), json or jsonl");
  export_cmd->add_flag("--raw", raw, "write the stored code page 437 bytes instead of UTF-8");

  CLI::App* reindex = app.add_subcommand("reindex", "rebuild a table's .IDX file from its records");
  reindex->add_option("TABLE", table, "the table")->required();
  CLI::App* compact =
      app.add_subcommand("compact", "rewrite a table without free blocks, keeping every record");
  compact->add_option("TABLE", table, "the table")->required();

  // The command-line library reports parse errors by exception; this is
  // the one place they are caught.
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    int code = app.exit(e);
    return code == 0 ? 0 : 2;
  }
  if (!dir.empty() && chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "trivia-db: %s: %s\n", dir.c_str(), std::strerror(errno));
    return 2;
  }
  Streams io{stdout, stderr};
  if (check->parsed()) return run_check(tables, json, io);
  if (info->parsed()) return run_info(tables, json, io);
  if (dump->parsed()) return run_dump(table, index, format_named(format), raw, io);
  if (load->parsed()) {
    if (load_format->count() > 0) in_format = format_named(in_format_value);
    return run_load(table, file, in_format, raw, io);
  }
  if (import->parsed()) {
    if (import_format->count() > 0) import_args.format = format_named(in_format_value);
    return run_questions_import(import_args, io);
  }
  if (export_cmd->parsed()) return run_questions_export(bank, format_named(format), raw, io);
  if (reindex->parsed()) return run_reindex(table, io);
  if (compact->parsed()) return run_compact(table, io);
  return 2;
}
