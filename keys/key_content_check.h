// What a load that checks the file says of the Content of Button, Click and
// String keys: the parts their factories pass over, the parts they need, and
// the macro texts, read part by part as the factories read them.
#pragma once

#include <cstdint>

#include "platform/text.h"

class CXmlNodeWrapper;
class C_LoadContext;

// Each answers -1 but the Click check, which answers the key's WAIT as
// written (20 without one): a trigger setting may pause less between clicks.
int32_t checkButtonContent(const C_LoadContext& context, const CXmlNodeWrapper& content, const WString& text);
int32_t checkClickContent(const C_LoadContext& context, const CXmlNodeWrapper& content, const WString& text);
int32_t checkStringContent(const C_LoadContext& context, const CXmlNodeWrapper& content, const WString& text);
