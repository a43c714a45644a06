// A catalog's rules (discounts, charges, modifier groups). The items they name are looked up by id apart.
import { useMemo } from "react";
import { useQuery, type QueryFunction, type QueryKey } from "@tanstack/react-query";
import { useFailureToast } from "../shared/query";

/** The read of a catalog's rules: a factory of api/queries. */
export interface RulesQuery<Rule> {
  queryKey: QueryKey;
  queryFn?: QueryFunction<Rule[], QueryKey, never>;
}

export function useRuleList<Rule>(rulesQuery: RulesQuery<Rule>, failureText: string) {
  const { queryKey: key, queryFn } = rulesQuery;
  const query = useQuery({ queryKey: key, queryFn });
  useFailureToast(query, failureText);
  const rules = useMemo<Rule[]>(() => query.data ?? [], [query.data]);
  return { query, key, rules };
}
