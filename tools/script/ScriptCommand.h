#ifndef VIX2_SCRIPT_COMMAND_H
#define VIX2_SCRIPT_COMMAND_H

#include <string>
#include <vector>

#include <Message.h>

// The words of a scripting command line, after the application, as the
// message they stand for:
//
//   command   : verb ["of"] [property [specifier] {"of" property [specifier]}]
//               ["to" value] ["with" name=value {"and" name=value}]
//   verb      : get | set | count | create | delete | execute | getsuites
//               | quit | a code in quotes ('size') or of four characters
//               | a constant such as B_ZOOM
//   specifier : an index (0), a reverse index (-1), or a name ("Title")
//   value     : true | false | an integer (int32) | a number with a point
//               (float) | int8(..) int16(..) int32(..) int64(..) float(..)
//               double(..) bool(..) string(..) | BRect(l, t, r, b)
//               | BPoint(x, y) | anything else, as a string
//
// The first property is the innermost: "Frame of Window 0" asks the
// application for window 0 and that window for its frame.
class ScriptCommand {
public:
	static bool Parse(const std::vector<std::string>& words, BMessage* message, std::string* error);
	// Adds the value written as text to message under name.
	static bool AddValue(
		const std::string& text, const char* name, BMessage* message, std::string* error);

private:
	static bool _ParseVerb(const std::string& word, uint32* what);
	static bool _ParseSpecifier(
		const std::string& property, const std::string& word, BMessage* specifier);
};

#endif
