// The stand-in Unidrv core driver's own PrintTicket and PrintCapabilities
// documents, which it hands the UI plug-in's PrintTicket provider to
// finish, built in the stand-in's DOM (compat/msxml.h) so that libxml2
// escapes every text that comes from the feature tables.
//
// Both documents declare psf, psk, xsi and xsd on their root, and "ns0000"
// for the device's namespace (the provider's QueryDeviceDefaultNamespace).
// Their root-level features:
//   psk:JobNUpAllDocumentsContiguously  the core driver's own N-up: in the
//       PrintTicket its one option (no name) with the scored property
//       psk:PagesPerSheet of value 1; in the PrintCapabilities a PickOne
//       feature with options of 1, 2, 4, 6, 9 and 16 pages per sheet;
//   ns0000:FEATURE for each feature of the tables, in their order: in the
//       PrintTicket its option ns0000:OPTION in the DEVMODE; in the
//       PrintCapabilities a PickOne feature with every option.
// "PickOne" is the psf:SelectionType property, an xsd:QName value
// psk:PickOne. Each element starts a line of its own, indented by two
// spaces a level.
#pragma once

#include <string>

#include "compat/msxml.h"
#include "compat/print_core.h"
#include "host/standin/core_tables.h"

namespace kphost {

// A new empty DOM document (one reference for the caller).
HRESULT NewXmlDocument(IXMLDOMDocument2** document);

// The PrintTicket of `devmode` (`size` bytes; its options read through
// `helper`, a helper over `tables`) in `deviceNamespace`. The failure of
// the first DOM or helper call that fails, nothing handed out.
HRESULT BuildCorePrintTicket(IPrintCoreHelper& helper, const CoreTables& tables, const DEVMODEW* devmode,
                             DWORD size, const std::u16string& deviceNamespace, IXMLDOMDocument2** document);

// The PrintCapabilities of `tables` in `deviceNamespace`.
HRESULT BuildCorePrintCapabilities(const CoreTables& tables, const std::u16string& deviceNamespace,
                                   IXMLDOMDocument2** document);

// The document's text (get_xml), empty when it cannot be had.
std::u16string DocumentText(IXMLDOMNode* document);

}  // namespace kphost
