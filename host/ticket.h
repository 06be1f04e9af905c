// kphost ticket: the sample model installed, the user-interface plug-in the
// sample driver lists copied into the driver directory, and its PrintTicket
// provider run as the Unidrv core driver runs it (through the provider's
// class id): GetSupportedVersions, BindPrinter,
// PublishPrintTicketHelperInterface with the core helper and
// QueryDeviceDefaultNamespace, each step with its answer; then the
// provider's part of a PrintTicket and of a PrintCapabilities document
// (the stand-in core driver's own of the sample printer's default
// settings, or FILE for both), each printed as the provider leaves it with
// the root features it took out; then the teardown.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

namespace kphost {

struct TicketOptions {
  std::filesystem::path root;  // the stand-in system's root folder
  std::filesystem::path data;  // the bundled sample model (data/)
  // The built UI plug-in to copy under the name the driver lists; empty
  // when the tree does not build one.
  std::filesystem::path plugin;
  // A document to hand over in place of the core driver's two; empty: the
  // core driver's.
  std::filesystem::path file;
};

// The text of a document file's bytes: UTF-16 after a byte-order mark
// (either order), else UTF-8. False, with "LINE:COLUMN: reason" in `where`,
// at the first byte that is not UTF-8 (or a UTF-16 text of an odd length).
bool DecodeDocumentFile(const std::string& bytes, std::u16string& text, std::string& where);

// Returns the process exit code: 0 when every step succeeded; 1 when FILE
// cannot be read or is not well-formed XML (one line "FILE:LINE:COLUMN:
// reason" on `err`, before anything is installed), or the plug-in is
// missing or a step failed (the reason on `err`).
int RunTicket(const TicketOptions& options, std::ostream& out, std::ostream& err);

}  // namespace kphost
