/*
 * Parses the console front end's arguments into Options in one pass. Arguments not starting with
 * "--", and all after "--", are collected as words and joined by blanks into commandLine. Each
 * option sets a field or takes the next argument as its value. After the pass, the combined rules
 * are checked: at most one action, and --preview only with a valid mask or --repair. OptionForName
 * maps a database name to its option button through the schema's list of databases.
 */
#include "cli/options.h"

#include <cctype>

#include "base/text.h"
#include "schema/databases.h"
#include "shell/database_set.h"

namespace glf::cli {

namespace {}  // namespace

const char* UsageText() {
  return "usage: glfdbm-cli [--data DIR] [--yes | --no] [--no-pause] "
         "[--press-f1] [--progress]\n"
         "                  [--repair NAME | --reset-queries NAME |\n"
         "                   --convert 32|16|archives|jet | --update "
         "mileage|sources]\n"
         "                  [WORD ...]\n"
         "  WORD ...              the utility's command line (repair mask and\n"
         "                        switches, e.g. 1111 /SQ)\n"
         "  --data DIR            DIR is the data folder and the working "
         "folder\n"
         "  --yes, --no           answer every question Yes / No\n"
         "  --no-pause            do not wait in pauses\n"
         "  --press-f1            press F1 once after start-up (the help)\n"
         "  --progress            print the progress of long work on the\n"
         "                        error stream (the default when it is a\n"
         "                        terminal)\n"
         "  --repair NAME         repair and compact NAME after start-up\n"
         "  --reset-queries NAME  reset the stored queries of NAME\n"
         "  --convert 32|16       convert the databases to the 32-bit or the\n"
         "                        16-bit format (the conversion list's entry,\n"
         "                        Convert, then Go)\n"
         "  --convert archives    convert every archive file to 32-bit (the\n"
         "                        status panel's question answered first)\n"
         "  --convert jet         convert a shop's genuine Jet files "
         "(Database\n"
         "                        from Jet: every database and archive)\n"
         "  --update mileage|sources\n"
         "                        press the 7-digit mileage or the marketing\n"
         "                        sources structure-update button\n"
         "  --preview MASK | --preview --repair NAME\n"
         "                        print the change-ledger and error-log lines\n"
         "                        the repair would write, changing nothing\n";
}

bool ParseOptions(const std::vector<std::string>& args, Options* options,
                  std::string* error) {
  std::vector<std::string> words;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // rfind at position 0 is a starts-with test; "/SQ", "-x" and a lone "-" are words.
    if (optionsEnded || a.rfind("--", 0) != 0) {
      words.push_back(a);
      continue;
    }
    // Consumes the next argument by advancing `i`, so the value is not read as an option. A
    // missing or empty value is an error; a value starting with "--" is taken as it is.
    auto value = [&](std::string* out) {
      if (i + 1 >= args.size() || args[i + 1].empty()) {
        *error = a + " needs a value";
        return false;
      }
      *out = args[++i];
      return true;
    };
    // The "--" itself is not kept as a word.
    if (a == "--") {
      optionsEnded = true;
    } else if (a == "--data") {
      if (!value(&options->dataFolder)) return false;
    } else if (a == "--yes" || a == "--no") {
      const Answer given = a == "--yes" ? Answer::Yes : Answer::No;
      // Repeating the same flag is allowed; only the opposite one is an error.
      if (options->answer != Answer::Ask && options->answer != given) {
        *error = "--yes and --no exclude each other";
        return false;
      }
      options->answer = given;
    } else if (a == "--no-pause") {
      options->noPause = true;
    } else if (a == "--press-f1") {
      options->pressF1 = true;
    } else if (a == "--progress") {
      options->progress = true;
    } else if (a == "--repair") {
      if (!value(&options->repairName)) return false;
    } else if (a == "--reset-queries") {
      if (!value(&options->resetName)) return false;
    } else if (a == "--convert") {
      if (!value(&options->convert)) return false;
      if (options->convert != "32" && options->convert != "16" &&
          options->convert != "archives" && options->convert != "jet") {
        *error = "--convert is 32, 16, archives or jet";
        return false;
      }
    } else if (a == "--update") {
      if (!value(&options->update)) return false;
      if (options->update != "mileage" && options->update != "sources") {
        *error = "--update is mileage or sources";
        return false;
      }
    } else if (a == "--preview") {
      options->preview = true;
    } else if (a == "--help") {
      options->help = true;
    } else {
      *error = "unknown option " + a;
      return false;
    }
  }
  // The bools add as 0 or 1; "--repair a --convert 32" gives 2 and fails. A repeated --repair
  // overwrites its name and still counts once.
  const int actions = !options->repairName.empty() +
                      !options->resetName.empty() + !options->convert.empty() +
                      !options->update.empty();
  if (actions > 1) {
    *error =
        "--repair, --reset-queries, --convert and --update exclude each other";
    return false;
  }
  if (options->preview) {
    // --repair, --data, --yes/--no, --no-pause and --progress may go with --preview.
    if (!options->resetName.empty() || !options->convert.empty() ||
        !options->update.empty() || options->pressF1) {
      *error = "--preview goes with a repair mask or --repair only";
      return false;
    }
    // Without --repair, the first word must contain only '0' and '1', with a '1' among its first
    // four characters. "0101" passes; "0000", "11x1", "00001" and "/X" fail. Later words are not
    // checked.
    if (options->repairName.empty() &&
        (words.empty() ||
         words[0].substr(0, 4).find('1') == std::string::npos ||
         words[0].find_first_not_of("01") != std::string::npos)) {
      *error = "--preview needs a repair mask (1111) or --repair NAME";
      return false;
    }
  }
  for (std::size_t i = 0; i < words.size(); ++i) {
    // The words are appended to whatever commandLine already holds, joined by single blanks.
    if (i) options->commandLine += ' ';
    options->commandLine += words[i];
  }
  return true;
}

shell::ControlId OptionForName(const std::string& name) {
  // The lower-cased name is compared with each stored file name, so "GEARLOFT.MDB" and
  // "gearloft.mdb" both match.
  const std::string lower = base::AsciiLower(name);
  for (const schema::DatabaseFacts& d : schema::Databases()) {
    if (lower == d.file) return shell::OptionOf(d.kind);
  }
  // Patterns such as "*.arc" and other extensions land here.
  return shell::ControlId::optOther;
}

}  // namespace glf::cli
