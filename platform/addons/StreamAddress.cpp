#include "StreamAddress.h"


std::string
StreamAddress::Shown(const std::string& url)
{
	size_t scheme = url.find("://");
	if (scheme == std::string::npos)
		return url;
	size_t authority = scheme + 3;
	size_t authorityEnd = url.find_first_of("/?#", authority);
	if (authorityEnd == std::string::npos)
		authorityEnd = url.size();
	// The user's part ends at the authority's last '@': a password may hold
	// one too.
	size_t at = url.rfind('@', authorityEnd - 1);
	if (at == std::string::npos || at < authority)
		return url;
	size_t colon = url.find(':', authority);
	if (colon == std::string::npos || colon > at)
		return url;
	return url.substr(0, colon + 1) + "***" + url.substr(at);
}
