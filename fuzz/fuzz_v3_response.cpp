// kp-fuzz-link: devquery_core
// SNMPv3 answers of any shape, as Net-SNMP's PDU parser hands them to the
// SNMPv3 session: the response reader answers one of its codes, and an
// answer it reads leaves the request PDU with one binding per variable,
// each with a value of a type the model knows. The first input byte picks
// the answer's security level and the request's number of bindings.
#include "devquery/session/v3_netsnmp.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "devquery/model/pms_pdu.h"
#include "devquery/pmc_status.h"
#include "devquery/session/v3_response_reader.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

struct Releaser {
  template <class T>
  void operator()(T* p) const { p->release(); }
};
template <class T>
using Ptr = std::unique_ptr<T, Releaser>;

bool Known(LONG rc) {
  return rc == PMC_OK || rc == PMC_E_ARGUMENT || rc == PMC_E_MEMORY || rc == PMC_E_V3_VALUE_TYPE;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  netsnmp_pdu* answer = snmp_pdu_create(SNMP_MSG_RESPONSE);
  answer->version = SNMP_VERSION_3;
  answer->securityLevel = data[0] & 3;
  std::vector<u_char> body(data + 1, data + size);
  size_t length = body.size();
  if (snmp_pdu_parse(answer, body.data(), &length) != 0) {
    snmp_free_pdu(answer);
    return 0;
  }
  size_t variables = 0;
  for (netsnmp_variable_list* v = answer->variables; v; v = v->next_variable) ++variables;

  Ptr<IPmsPdu> request(pms_create_pdu(nullptr));
  request->set_type(PMS_PDU_GET);
  for (int i = 0; i < (data[0] >> 4); ++i) request->add_var_bind(pms_create_oid("1.3.6.1.2.1.1.1.0", nullptr), nullptr);
  Ptr<IPmsV3Target> target(pms_create_v3_target(nullptr));
  V3ResponseReader reader(answer, "");
  const LONG rc = reader.read(request.get(), target.get());
  Check(Known(rc));
  if (rc == PMC_OK) {
    IPmsVarBindList* list = request->get_var_bind_list();
    Check((list ? list->get_count() : 0) == variables);
    for (size_t i = 0; list && i < list->get_count(); ++i) {
      IPmsValue* value = list->get_at(i)->get_value();
      Check(value != nullptr && value->get_type() != 0);
    }
  }
  return 0;
}
