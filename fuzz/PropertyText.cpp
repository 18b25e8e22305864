/*
 * Feeds one input text to the readers of five property types in one holder, serializes that
 * holder, and loads the result into a second one. The two holders must then agree property by
 * property.
 */
#include "Util/Point.h"
#include "Util/PropertyHolder.h"
#include "Util/PropertyTypeRegistry.h"
#include "Util/Rect.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

// Property value texts as a layout file may hold them, read into every framework type: no crash, and a
// value that was read writes back to a text that reads as the same value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    // Built from a C string, so the text ends at the first zero byte: "12\0ab" is read as "12".
    const String text(bytes.c_str());
    Util::PropertyTypeRegistry registry;
    registry.RegisterStandardTypes();

    Util::PropertyHolder holder;
    holder.AddProperty<int>("Int", 0);
    holder.AddProperty<UI::Point>("Point", UI::Point());
    holder.AddProperty<UI::Rect>("Rect", UI::Rect());
    holder.AddProperty<String>("String", String());
    holder.AddProperty<bool>("Bool", false);
    // Each entry serves as both property name and type name.
    const char* types[] = { "Int", "Point", "Rect", "String", "Bool" };
    // The result is ignored because arbitrary text may be refused; whatever the holder contains
    // afterwards has to survive the round trip.
    for (const char* type : types)
        registry.Deserialize(holder, type, type, text);

    std::vector<Util::PropertyTypeRegistry::SerializedProperty> written;
    if (!registry.SerializeAll(holder, written))
        std::abort();
    Util::PropertyHolder again;
    // Starting values differ from the first holder's, so a property missing from the output shows:
    // an Int of 0 there would meet the 1 left here.
    again.AddProperty<int>("Int", 1);
    again.AddProperty<UI::Point>("Point", UI::Point(1, 1));
    again.AddProperty<UI::Rect>("Rect", UI::Rect(1, 1, 1, 1));
    again.AddProperty<String>("String", String("x"));
    again.AddProperty<bool>("Bool", true);
    for (const Util::PropertyTypeRegistry::SerializedProperty& property : written)
    {
        // Refusal is fatal here, since the registry wrote this text itself.
        if (!registry.Deserialize(again, property.name, property.typeName, property.value))
            std::abort();
    }
    if (again.GetProperty<int>("Int").GetValue() != holder.GetProperty<int>("Int").GetValue() ||
        again.GetProperty<UI::Point>("Point").GetValue() != holder.GetProperty<UI::Point>("Point").GetValue() ||
        again.GetProperty<UI::Rect>("Rect").GetValue() != holder.GetProperty<UI::Rect>("Rect").GetValue() ||
        !(again.GetProperty<String>("String").GetValue() == holder.GetProperty<String>("String").GetValue()) ||
        again.GetProperty<bool>("Bool").GetValue() != holder.GetProperty<bool>("Bool").GetValue())
        std::abort();
    return 0;
}
