// Where a program keeps its writable files (settings, logs, downloads,
// transcripts) and where its read-only resources (plug-ins, styles, sounds)
// lie. The programs name their files relative to one folder ("./Client.ini",
// "tmp\\", "Styles"); this class resolves such names against that folder and
// never against the current directory, which differs when the desktop starts
// a program at log-on or from a link.
//
// The writable folder of a program ("Tandora", "DIZ") is, in this order:
// the --home option, $<PROGRAM>_HOME ($TANDORA_HOME, $DIZ_HOME),
// $XDG_DATA_HOME/<program>, ~/.local/share/<program>.
#pragma once

#include <functional>
#include <string>
#include <string_view>

class ProgramFolder {
 public:
  // Looks up an environment variable; null when it is not set.
  using GetEnv = std::function<const char*(const char*)>;

  // The writable folder of `program` as listed above, absolute and without a
  // trailing slash. Relative --home and $<PROGRAM>_HOME values are taken
  // against `currentDir`; a relative $XDG_DATA_HOME is ignored, as the XDG
  // rules say. Empty when nothing gives a folder (no home folder known).
  static std::string Choose(std::string_view program, std::string_view homeOption, const GetEnv& getEnv,
                            std::string_view currentDir);

  // An XDG base folder: $`variable` when it is absolute, else $HOME/`belowHome`
  // (".local/share", ".config"). Empty when neither is known.
  static std::string XdgFolder(const char* variable, std::string_view belowHome, const GetEnv& getEnv);

  // The process environment, with the account's home folder for HOME when
  // the variable is not set.
  static const char* SystemEnv(const char* name);

  // The value of "--home DIR" or "--home=DIR" among the arguments; empty when
  // absent or when --home is the last argument.
  static std::string FindHomeOption(int argc, const char* const* argv);

  // Chooses the folder of this process, creates it when missing (mode 0700)
  // and keeps it for Home(). Returns false when no folder is known or it
  // cannot be created; writes there then fail like writes to any folder
  // that cannot be written.
  static bool Init(std::string_view program, std::string_view homeOption = {});

  // The folder chosen by Init. Before Init, the folder chosen (and created)
  // for the executable's own name.
  static std::string Home();

  // Creates `path` and its missing parents with mode 0700. True when it
  // exists as a folder afterwards.
  static bool MakeFolders(const std::string& path);

  // A path as the programs give it, made absolute: backslashes become
  // slashes, "." and ".." parts are folded, a trailing separator stays, and a
  // relative path is taken against Home() (or `folder`).
  static std::string Resolve(std::string_view path);
  static std::string ResolveAgainst(std::string_view folder, std::string_view path);

  // The folder of the running executable (from /proc/self/exe), without a
  // trailing slash, and read-only resources beside it. Empty when the link
  // cannot be read.
  static std::string ExecutableDirectory();
  static std::string ResolveResource(std::string_view path);
};
