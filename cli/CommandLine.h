#pragma once
// The command-line convention every Jamgrid program keeps, over CLI11: CLI11's help layout,
// "PROGRAM: what is wrong" and a pointer to --help on a usage error, and exit status 2 for one,
// so scripts can tell a mistyped command from a run that failed.
#include <CLI/CLI.hpp>

#include <iostream>
#include <optional>
#include <string>

namespace jamgrid::cli {

inline constexpr int BAD_USAGE = 2;

// Reports a command line the program cannot use; returns the status to exit with.
inline int Refuse(const CLI::App& app, const std::string& message, std::ostream& err = std::cerr) {
  const CLI::App* root = &app;
  while (root->get_parent()) root = root->get_parent();
  err << root->get_name() << ": " << message << "\nRun with --help for more information.\n";
  return BAD_USAGE;
}

// Parses argv into `app`. Empty when the program should go on; else the status to exit with: 0 once
// --help or --version printed their text on `out`, BAD_USAGE once a usage error was told on `err`.
inline std::optional<int> Parse(CLI::App& app, int argc, const char* const* argv, std::ostream& out = std::cout,
                                std::ostream& err = std::cerr) {
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp& e) {
    return app.exit(e, out, err);  // the help of the subcommand that was asked for, if any
  } catch (const CLI::CallForAllHelp& e) {
    return app.exit(e, out, err);
  } catch (const CLI::CallForVersion& e) {
    return app.exit(e, out, err);
  } catch (const CLI::ParseError& e) {
    return Refuse(app, e.what(), err);
  }
  return std::nullopt;
}

// A check for an option's value that words its own complaint: `why` gets the value and says what is
// wrong with it, or returns "" when it is fine. CLI11 puts the option's name in front.
template <typename F>
CLI::Validator Check(F why) {
  return CLI::Validator([why](std::string& value) { return why(value); }, "", "");
}

}  // namespace jamgrid::cli
