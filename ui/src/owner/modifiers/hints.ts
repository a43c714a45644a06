// The hint texts beside the modifier form's labels.
export const HINTS = {
  name: "Use the group name customers see under the parent item, like Size or Extra Toppings.",
  behaviour: "Add-ons are extras under the parent item. Variants are versions of the same parent item, like Small or Large.",
  selection: "Single means one option only. Multiple lets the customer pick more than one option from this group.",
  minimum: "How many options the customer must choose before the item can be added.",
  maximum: "How many options or add-on quantity the customer can select from this group.",
  assign:
    "Only parent sellable items are shown here. Add-on and variant stock items stay hidden because they already live under their parent products.",
  options: "These are the actual choices inside the group, like Large, Cheese, or Tomato.",
  price: "This amount is added on top of the base item price when the option is chosen.",
  order: "Lower numbers appear first in kiosk and POS. Use 0, 1, 2, 3...",
  link: "Open the picker, then type to filter inventory items in real time. This list can include add-on or variant inventory items because it is for stock linking only.",
};
