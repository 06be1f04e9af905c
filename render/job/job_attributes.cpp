/*
 * Takes one accounting attribute from an application escape, shortens it to what the model accepts
 * and stores it in the 850-byte block of the PDEV. HandleJobAttributeEscape finds the code's row
 * in kFields, which supplies offset, size, flag and length limits. Passwords go through
 * EncodeAccountField, texts through TextCapacity, and both are cut by CopyJobAttributeText. A
 * field is overwritten and its flag set after the new value is complete, so a refused call leaves
 * the block as it was.
 */
#include "render/job/job_attributes.h"

#include <algorithm>
#include <cstring>

#include "render/entry/model_queries.h"
#include "render/entry/render_pdev.h"

namespace render {
namespace {

constexpr ULONG kFailed = 0xFFFFFFFF;
constexpr ULONG kPasswordCapacity = 13;  // 12 characters and the NUL

struct AttributeField {
  ULONG code;
  const char* name;    // its "PJLInfo" item; null for the passwords
  size_t offset;
  ULONG size;
  WORD flag;
  int32_t mostLength;  // the largest usable "*MaxLength:"
  ULONG fallback;      // the capacity without one
  ULONG printerFallback;  // ... on a model whose device type is "Printer"
};

// Sizes count the NUL, so a mostLength of 64 fits a size of 65. Sorted by offset, each row's
// offset plus size is the next offset: 2 + 65 = 67 and so on up to 588 + 261 = 849 of 850 bytes.
constexpr AttributeField kFields[] = {
    {kEscOwnerName, "JOAU", 2, 65, kAttrOwnerName, 64, 33, 33},
    {kEscBillingId, "DAID", 262, 65, kAttrBillingId, 64, 33, 33},
    {kEscOwnerPassword, nullptr, 67, 65, kAttrOwnerPassword, 0, kPasswordCapacity, kPasswordCapacity},
    {kEscAccountId, "ACID", 132, 65, kAttrAccountId, 64, 25, 9},
    {kEscAccountPassword, nullptr, 197, 65, kAttrAccountPassword, 0, kPasswordCapacity, kPasswordCapacity},
    {kEscLoginName, "LUNA", 327, 261, kAttrLoginName, 260, 256, 256},
    {kEscAccountName, "ACNA", 588, 261, kAttrAccountName, 260, 65, 13},
};

const AttributeField* FieldOf(ULONG code) {
  for (const AttributeField& field : kFields)
    if (field.code == code) return &field;
  return nullptr;
}

bool IsPrinterModel(COemPdev* owner) {
  char type[64] = {};
  return GetFeatureOption(owner, "pfsst_DeviceType", sizeof type, type) && std::strcmp(type, "Printer") == 0;
}

// The result counts the NUL: a model length of 8 gives 9. For the account id a length of 65 is
// above 64, so the default applies, 9 on a printer and 25 elsewhere.
ULONG TextCapacity(RenderPdev* pdev, const AttributeField& field) {
  int32_t length = 0;
  if (GetPjlMaxLength(pdev->Owner, field.name, &length) && length >= 1 && length <= field.mostLength)
    return static_cast<ULONG>(length) + 1;
  return IsPrinterModel(pdev->Owner) ? field.printerFallback : field.fallback;
}

void SetFlag(RenderAttributeBlock850& block, WORD flag) {
  WORD flags = 0;
  std::memcpy(&flags, block.bytes, sizeof flags);
  flags = static_cast<WORD>(flags | flag);
  std::memcpy(block.bytes, &flags, sizeof flags);
}

// Writing through volatile keeps the compiler from dropping these stores to buffers that are about
// to go out of scope.
void Wipe(volatile BYTE* bytes, size_t n) {
  while (n--) *bytes++ = 0;
}

}  // namespace

int CopyJobAttributeText(ULONG inputSize, const void* text, ULONG capacity, BYTE* destination) {
  if (inputSize == 0 || capacity == 0 || !text || !destination) return 0;
  const auto* from = static_cast<const BYTE*>(text);
  const void* nul = std::memchr(from, 0, inputSize);
  const size_t length = nul ? static_cast<size_t>(static_cast<const BYTE*>(nul) - from) : inputSize;
  const size_t taken = std::min<size_t>(length, capacity - 1);
  std::memset(destination, 0, capacity);
  std::memcpy(destination, from, taken);
  return 1;
}

ULONG HandleJobAttributeEscape(RenderPdev* pdev, ULONG code, ULONG inputSize, const void* input, bool query,
                               bool allowed) {
  const AttributeField* field = FieldOf(code);
  // Answered before the PDEV is checked, so the question needs no valid one.
  if (query) return field && allowed ? 1 : 0;
  if (!field || !allowed || !IsValidRenderPdev(pdev)) return 0;
  RenderAttributeBlock850& block = pdev->JobState.Attributes;
  BYTE* destination = block.bytes + field->offset;

  if (!field->name) {
    // A password: at most 12 characters, stored only encoded.
    BYTE clear[kPasswordCapacity] = {};
    ULONG result = kFailed;
    if (CopyJobAttributeText(inputSize, input, kPasswordCapacity, clear)) {
      char encoded[kAccountFieldBytes] = {};
      if (EncodeAccountField(reinterpret_cast<const char*>(clear), encoded)) {
        std::memset(destination, 0, field->size);
        std::memcpy(destination, encoded, sizeof encoded);
        SetFlag(block, field->flag);
        result = 1;
      }
      Wipe(reinterpret_cast<volatile BYTE*>(encoded), sizeof encoded);
    }
    Wipe(clear, sizeof clear);
    return result;
  }

  // An empty owner name is refused, while the other texts may be stored empty to clear a field.
  if (code == kEscOwnerName && (inputSize == 0 || !input || *static_cast<const BYTE*>(input) == 0)) return kFailed;
  const ULONG capacity = std::min(TextCapacity(pdev, *field), field->size);
  // The field keeps its old text unless the new one is taken.
  BYTE text[261] = {};
  if (!CopyJobAttributeText(inputSize, input, capacity, text)) return kFailed;
  std::memset(destination, 0, field->size);
  std::memcpy(destination, text, capacity);
  SetFlag(block, field->flag);
  return 1;
}

}  // namespace render
