import { twMerge, type ClassNameValue } from "tailwind-merge";

/**
 * Joins class names, skipping the empty ones; of two utility classes that set the same property the later
 * one wins ("h-9 text-sm" + "h-14 text-2xl" gives "h-14 text-2xl"), whatever the style sheet's order.
 */
export function cn(...classes: ClassNameValue[]): string {
  return twMerge(...classes);
}
