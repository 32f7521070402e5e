// Facts about the machine, and the binding of a file extension to the
// program that opens it.
//
// The binding lives where desktops look for it, in the user's folders: a
// shared-mime-info package "<data>/mime/packages/<progId>.xml" giving the
// type "application/x-<progid>" to "*<ext>" with the icon, a desktop entry
// "<data>/applications/<progId>.desktop" with the icon and the command, and
// the entry as the type's default in "<config>/mimeapps.list" (<data> is
// $XDG_DATA_HOME or ~/.local/share, <config> $XDG_CONFIG_HOME or ~/.config).
#pragma once

#include <cstdint>

class CZqKernel_System {
 public:
  // Processors available to the program (at least 1).
  static uint32_t CPUs();

  // 1 when exactly this binding is registered (texts compared without
  // regard to ASCII case), else 0.
  static int CheckFileRelation(const char* ext, const char* progId, const char* icon, const char* command);
  // Writes the binding, each file whole through a temporary. False when a
  // text cannot be used (the extension must be "." and up to 32 letters,
  // digits, "_", "+" or "-"; the program id a plain name of letters,
  // digits, ".", "_" or "-" not starting with "."; icon and command without
  // control characters) or a file cannot be written.
  static bool RegFileRelation(const char* ext, const char* progId, const char* icon, const char* command);
};
