/*
 * Checks the runtime class information that the DECLARE and IMPLEMENT macros attach to CObject
 * classes. Three small classes are registered, then looked up and created by name, and compared
 * along their base chain. The last test relies on the same kind information to identify an
 * exception caught through its base type.
 */
#include "platform/objects/cobject.h"

#include <gtest/gtest.h>

#include "platform/objects/cexception.h"

namespace cobject_test {

class CAnimal : public CObject {
  DECLARE_DYNCREATE(CAnimal)
};
class CDog : public CAnimal {
  DECLARE_DYNCREATE(CDog)
 public:
  int legs = 4;
};
// Uses DYNAMIC rather than DYNCREATE: the class takes part in kind tests, but creating it by name
// gives null.
class CAbstractThing : public CObject {
  DECLARE_DYNAMIC(CAbstractThing)
};

IMPLEMENT_DYNCREATE(CAnimal, CObject)
IMPLEMENT_DYNCREATE(CDog, CAnimal)
IMPLEMENT_DYNAMIC(CAbstractThing, CObject)

}  // namespace cobject_test
using namespace cobject_test;

TEST(RuntimeClass, RegisteredAtStartAndCreatableByName) {
  CRuntimeClass* dog = CRuntimeClass::FromName("CDog");
  ASSERT_EQ(dog, RUNTIME_CLASS(CDog));
  EXPECT_STREQ(dog->m_lpszClassName, "CDog");
  EXPECT_EQ(dog->GetBaseClass(), RUNTIME_CLASS(CAnimal));
  // CreateObject takes wide names here and narrow ones below; the caller owns the result.
  CObject* made = CRuntimeClass::CreateObject(u"CDog");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CDog));
  EXPECT_EQ(static_cast<CDog*>(made)->legs, 4);
  delete made;
  EXPECT_EQ(CRuntimeClass::FromName("CCat"), nullptr);
  EXPECT_EQ(CRuntimeClass::CreateObject("CAbstractThing"), nullptr);
  EXPECT_EQ(CRuntimeClass::FromName("cdog"), nullptr);  // names are exact
}

TEST(RuntimeClass, KindTestFollowsBaseChain) {
  CDog dog;
  EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(CDog)));
  EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(CAnimal)));
  EXPECT_TRUE(dog.IsKindOf(RUNTIME_CLASS(CObject)));
  EXPECT_FALSE(dog.IsKindOf(RUNTIME_CLASS(CAbstractThing)));
  CAnimal animal;
  // The kind test runs upwards only: a base object is not one of its derived class.
  EXPECT_FALSE(animal.IsKindOf(RUNTIME_CLASS(CDog)));
}

TEST(Exceptions, ThrownAsPointersWithText) {
  try {
    AfxThrowNotSupportedException();
  } catch (CException* e) {
    WCHAR text[8];
    EXPECT_TRUE(e->GetErrorMessage(text, 8));
    // Eight units hold seven characters and the terminator, so the text is cut, yet the call still
    // reports success.
    EXPECT_EQ(std::u16string(text), u"The ope");
    EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CNotSupportedException)));
    e->Delete();
  }
}
