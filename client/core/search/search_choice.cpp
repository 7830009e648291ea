/*
 * Turns the client settings into the search-choice buttons: a button shows only when its search
 * prefix setting is set.
 */
#include "client/core/search/search_choice.h"

namespace orvik::client {

SearchChoiceButtons SearchChoiceButtonsOf(const ClientSettings& settings) {
  SearchChoiceButtons buttons;
  buttons.anyTextVisible = !settings.searchTextAny.empty();
  buttons.customVisible = !settings.searchCustom.empty();
  // An empty caption setting gives no caption, so the custom button keeps the caption it had.
  if (!settings.searchCustomCaption.empty()) buttons.customCaption = settings.searchCustomCaption;
  return buttons;
}

}  // namespace orvik::client
