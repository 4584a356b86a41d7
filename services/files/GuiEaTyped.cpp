/*
 * Gives GuiReadEaValues and GuiWriteEaValues a typed front, one pair of functions for arrays and
 * one for single values of each kind. Those two take a void pointer, so the compiler cannot check
 * it against the kind; here the parameter type and the EAK constant are paired once, and the two
 * must always be changed together. Single values travel as an array of one.
 */
#include "services/files/GuiFileInfo.h"

// The array needs room for count elements; asking for fewer than are stored is allowed and reads
// the first ones.
GuiFileResult GuiReadEaBytes(const GuiString& path, const GuiString& name, uint8_t* values, uint16_t count)
{
    return GuiReadEaValues(path, name, values, EAK_BYTE, count);
}
GuiFileResult GuiReadEaByte(const GuiString& path, const GuiString& name, uint8_t& value)
{
    return GuiReadEaValues(path, name, &value, EAK_BYTE, 1);
}
GuiFileResult GuiReadEaShorts(const GuiString& path, const GuiString& name, int16_t* values, uint16_t count)
{
    return GuiReadEaValues(path, name, values, EAK_SHORT, count);
}
GuiFileResult GuiReadEaShort(const GuiString& path, const GuiString& name, int16_t& value)
{
    return GuiReadEaValues(path, name, &value, EAK_SHORT, 1);
}
GuiFileResult GuiReadEaLongs(const GuiString& path, const GuiString& name, int32_t* values, uint16_t count)
{
    return GuiReadEaValues(path, name, values, EAK_LONG, count);
}
// A stored array can be read this way as well, giving its first element.
GuiFileResult GuiReadEaLong(const GuiString& path, const GuiString& name, int32_t& value)
{
    return GuiReadEaValues(path, name, &value, EAK_LONG, 1);
}
GuiFileResult GuiReadEaDoubles(const GuiString& path, const GuiString& name, double* values, uint16_t count)
{
    return GuiReadEaValues(path, name, values, EAK_DOUBLE, count);
}
GuiFileResult GuiReadEaDouble(const GuiString& path, const GuiString& name, double& value)
{
    return GuiReadEaValues(path, name, &value, EAK_DOUBLE, 1);
}
// The decoder assigns to the elements, so they must be constructed GuiString objects and not raw
// memory.
GuiFileResult GuiReadEaStrings(const GuiString& path, const GuiString& name, GuiString* values, uint16_t count)
{
    return GuiReadEaValues(path, name, values, EAK_STRING, count);
}
GuiString GuiReadEaString(const GuiString& path, const GuiString& name)
{
    GuiString value;
    // The result code ends here, so a missing EA, a wrong type and a lack of memory look the same
    // to the caller.
    if (GuiReadEaValues(path, name, &value, EAK_STRING, 1) != GFR_OK)
        return GuiString();
    return value;
}

GuiFileResult GuiWriteEaBytes(const GuiString& path, const GuiString& name, const uint8_t* values, uint16_t count)
{
    return GuiWriteEaValues(path, name, values, EAK_BYTE, count);
}
// The address of the by-value parameter is enough, because the bytes are encoded and written
// before the call returns.
GuiFileResult GuiWriteEaByte(const GuiString& path, const GuiString& name, uint8_t value)
{
    return GuiWriteEaValues(path, name, &value, EAK_BYTE, 1);
}
GuiFileResult GuiWriteEaShorts(const GuiString& path, const GuiString& name, const int16_t* values, uint16_t count)
{
    return GuiWriteEaValues(path, name, values, EAK_SHORT, count);
}
GuiFileResult GuiWriteEaShort(const GuiString& path, const GuiString& name, int16_t value)
{
    return GuiWriteEaValues(path, name, &value, EAK_SHORT, 1);
}
// A count of 1 is stored in the one-value layout, just as GuiWriteEaLong stores it.
GuiFileResult GuiWriteEaLongs(const GuiString& path, const GuiString& name, const int32_t* values, uint16_t count)
{
    return GuiWriteEaValues(path, name, values, EAK_LONG, count);
}
GuiFileResult GuiWriteEaLong(const GuiString& path, const GuiString& name, int32_t value)
{
    return GuiWriteEaValues(path, name, &value, EAK_LONG, 1);
}
GuiFileResult GuiWriteEaDoubles(const GuiString& path, const GuiString& name, const double* values, uint16_t count)
{
    return GuiWriteEaValues(path, name, values, EAK_DOUBLE, count);
}
GuiFileResult GuiWriteEaDouble(const GuiString& path, const GuiString& name, double value)
{
    return GuiWriteEaValues(path, name, &value, EAK_DOUBLE, 1);
}
// A count of 0 is refused by the encoder, so an EA cannot be emptied through this call.
GuiFileResult GuiWriteEaStrings(const GuiString& path, const GuiString& name, const GuiString* values,
                                uint16_t count)
{
    return GuiWriteEaValues(path, name, values, EAK_STRING, count);
}
GuiFileResult GuiWriteEaString(const GuiString& path, const GuiString& name, const GuiString& value)
{
    return GuiWriteEaValues(path, name, &value, EAK_STRING, 1);
}
