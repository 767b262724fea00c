// CAdminFunctionClient: base of every administrative command. A command holds
// the inputs of one privileged operation and, once executed, its results; its
// serialized form carries both, so it could travel to the administrative
// service and back. Here delivery is local: Send runs Execute in the calling
// thread.
//
// Each command class: a default constructor with the fields' initial values,
// an entry operation that stores the inputs, calls Send(0) and returns the
// primary result, CopyFrom/assignment of all fields, Serialize (header, then
// the fields in the class's wire order) and Reset.
#pragma once

#include "platform/objects/carchive.h"
#include "platform/objects/cobject.h"

class CAdminFunctionClient : public CObject {
  DECLARE_SERIAL(CAdminFunctionClient)
 public:
  CAdminFunctionClient() = default;
  CAdminFunctionClient(const CAdminFunctionClient& other);
  CAdminFunctionClient& operator=(const CAdminFunctionClient& other);
  ~CAdminFunctionClient() override = default;

  void Serialize(CArchive& ar) override;
  void AssertValid() const override;
  void Dump(CDumpContext& dc) const override;

  // Delivers the command: runs Execute here and reports TRUE. The argument is
  // for a delivery elsewhere; callers pass 0.
  virtual BOOL Send(DWORD argument);
  // Copies every field of `other`, which must be a command of this class (or
  // derived from it); anything else is ignored.
  virtual void CopyFrom(const CAdminFunctionClient& other);
  // Performs the operation and writes the result fields; never throws.
  virtual void Execute();
};

// The version header that follows the base part of a command's (or item's) body, with
// `classVersion` and the program version of the archive's context.
void SerializeVersionHeader(CArchive& ar, WORD classVersion);

// Both directions of one field.
template <class T>
void SerializeField(CArchive& ar, T& value) {
  if (ar.IsStoring()) ar << value;
  else ar >> value;
}

// A BOOL field that travels as one byte (1 or 0; any non-zero byte loads as TRUE).
void SerializeFlag(CArchive& ar, BOOL& value);
